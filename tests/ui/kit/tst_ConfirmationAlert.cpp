#include "support/TestEnvironment.h"

#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

struct Screen {
    explicit Screen(QWidget *host) : alert(host) {}

    void ask(bool destructive)
    {
        ConfirmRequest next;
        next.title = QStringLiteral("删除项目");
        next.message = QStringLiteral("删除后无法恢复。");
        next.confirmLabel = QStringLiteral("删除");
        next.destructive = destructive;
        next.action = [this] { ++actions; };
        request = next;
        alert.present(next, [this] { request.reset(); });
    }

    ConfirmationAlert alert;
    std::optional<ConfirmRequest> request;
    int actions = 0;
};

} // namespace

class ConfirmationAlertTest final : public QObject {
    Q_OBJECT
private slots:
    void confirmRunsTheActionOnce_data();
    void confirmRunsTheActionOnce();
    void cancelRunsNothing();
    void textsAndModality();
    void shownAboveAnOpenSheet();
};

void ConfirmationAlertTest::confirmRunsTheActionOnce_data()
{
    QTest::addColumn<bool>("destructive");
    QTest::newRow("destructive") << true;
    QTest::newRow("plain") << false;
}

void ConfirmationAlertTest::confirmRunsTheActionOnce()
{
    QFETCH(bool, destructive);
    QWidget window;
    window.show();
    Screen screen(&window);
    screen.ask(destructive);
    QMessageBox *box = screen.alert.current();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    auto *confirm = box->findChild<QPushButton *>(QStringLiteral("confirm"));
    QCOMPARE(box->buttonRole(confirm), destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QCOMPARE(confirm->property("tone").toString(), destructive ? QStringLiteral("danger") : QString());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(screen.actions, 1);
    QVERIFY(!screen.request);
    QVERIFY(!screen.alert.current());
}

void ConfirmationAlertTest::cancelRunsNothing()
{
    QWidget window;
    window.show();
    Screen screen(&window);
    screen.ask(true);
    QMessageBox *box = screen.alert.current();
    QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
    QCOMPARE(screen.actions, 0);
    QVERIFY(!screen.request);

    screen.ask(true);
    QVERIFY(QTest::qWaitForWindowExposed(screen.alert.current()));
    QTest::keyClick(screen.alert.current(), Qt::Key_Escape);
    QCOMPARE(screen.actions, 0);
    QVERIFY(!screen.request);
}

void ConfirmationAlertTest::textsAndModality()
{
    QWidget window;
    window.show();
    Screen screen(&window);
    screen.ask(false);
    QMessageBox *box = screen.alert.current();
    QCOMPARE(box->text(), QStringLiteral("删除项目"));
    QCOMPARE(box->informativeText(), QStringLiteral("删除后无法恢复。"));
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->findChild<QPushButton *>(QStringLiteral("cancel"))->text(), QStringLiteral("取消"));
    QCOMPARE(box->parentWidget(), &window);
    // A new request replaces the shown one without clearing the new state.
    screen.ask(false);
    QVERIFY(screen.alert.current() != box);
    QVERIFY(screen.request);
}

void ConfirmationAlertTest::shownAboveAnOpenSheet()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SheetDialog sheet(&window);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QTRY_COMPARE(QApplication::activeModalWidget(), &sheet);
    Screen screen(&window);
    screen.ask(true);
    QCOMPARE(screen.alert.current()->parentWidget(), &sheet);
}

MIRAVEL_TEST_MAIN(ConfirmationAlertTest, QApplication)
#include "tst_ConfirmationAlert.moc"
