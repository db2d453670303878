#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Miravel"));
    QApplication::setApplicationName(QStringLiteral("Miravel"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Miravel"));
    window.resize(1280, 820);
    window.show();
    return app.exec();
}
