// The floor of bench_startup: the least a Qt Widgets window costs here for what the sign-in screen
// shows, a program of one window holding the sign-in screen's texts (its title in bold) in labels,
// that links Qt Widgets only. Both programs then pay for the same glyphs of the same fonts. Its one
// argument is the window size, "WxH".
#include "StartupProbe.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const qint64 appReady = clock.elapsed();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *title = new QLabel(QStringLiteral("欢迎来到Miravel"), &window);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    for (const char *text : {"使用手机号登录，首次登录将自动创建账号", "手机号", "六位验证码", "获取验证码", "登录 / 注册",
                             "获取验证码前需完成网易易盾安全验证。", "连接设置…"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), &window));
    const QStringList size = argc > 1 ? QString::fromLatin1(argv[1]).split(u'x') : QStringList();
    if (size.size() == 2)
        window.resize(size.at(0).toInt(), size.at(1).toInt());
    StartupProbe::FirstPaint watcher(&window, &clock, appReady, 0);
    app.installEventFilter(&watcher);
    StartupProbe::giveUpAfter(&app, 20000);
    window.show();
    return app.exec();
}
