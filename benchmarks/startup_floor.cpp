// The floor of bench_startup: the least a Qt Widgets window costs here, a program of one window
// holding one label that links Qt Widgets only. Its one argument is the window size, "WxH".
#include "StartupProbe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const qint64 appReady = clock.elapsed();
    QLabel window(QStringLiteral("Miravel"));
    const QStringList size = argc > 1 ? QString::fromLatin1(argv[1]).split(u'x') : QStringList();
    if (size.size() == 2)
        window.resize(size.at(0).toInt(), size.at(1).toInt());
    StartupProbe::FirstPaint watcher(&window, &clock, appReady, 0);
    app.installEventFilter(&watcher);
    StartupProbe::giveUpAfter(&app, 20000);
    window.show();
    return app.exec();
}
