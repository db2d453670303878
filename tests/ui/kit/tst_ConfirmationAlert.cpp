/*
 * Exercises a confirmation box that is shown for a request and tells its owner when the request is
 * over. A small helper plays the owner: it stores the request, presents it, counts runs of the
 * action and clears its state when called back. The tests answer through the real buttons and the
 * Escape key, then look at the counter and the stored request. Others check which widget the box
 * is parented to and, pixel by pixel, that its outline stands out in both appearances.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/SheetDialog.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// Plays the part of a screen that owns the request. Its callbacks capture this, so it must stay
// where it is while a box is open.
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
        // The request is stored before present() runs. If replacing an older box called that box's
        // clearing callback, the new request would be lost, and textsAndModality() would notice.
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
    void alertHasAnEdgeOfItsOwn_data();
    void alertHasAnEdgeOfItsOwn();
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
    // A destructive request changes both the button's role and its tone property; a plain one
    // leaves the tone unset, which reads as an empty string.
    QCOMPARE(box->buttonRole(confirm), destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    QCOMPARE(confirm->property("tone").toString(), destructive ? QStringLiteral("danger") : QString());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(screen.actions, 1);
    // Confirming also clears the owner's request, and current() goes back to null.
    QVERIFY(!screen.request);
    QVERIFY(!screen.alert.current());
}

// Leaves the box in two ways, by the cancel button and by Escape. Both must clear the request
// without running the action, and the second round shows that the alert can be presented again
// afterwards.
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
    // Just the addresses are compared; the replaced box is not used again.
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
    // The modal widget may change a little after the sheet is exposed, so this waits for it before
    // asking.
    QTRY_COMPARE(QApplication::activeModalWidget(), &sheet);
    Screen screen(&window);
    screen.ask(true);
    // The box belongs to the open sheet, although the alert was given the window as its host.
    QCOMPARE(screen.alert.current()->parentWidget(), &sheet);
}

// Over a white card a canvas-coloured alert needs a line of its own to read as a surface, in
// either appearance; the desktop may draw no shadow.
void ConfirmationAlertTest::alertHasAnEdgeOfItsOwn_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void ConfirmationAlertTest::alertHasAnEdgeOfItsOwn()
{
    QFETCH(bool, dark);
    Theme theme(nullptr);
    // Applied before the window and the box are made, so both appear in the appearance of this
    // row.
    theme.apply(dark ? Appearance::dark : Appearance::light);
    QWidget window;
    window.show();
    Screen screen(&window);
    screen.ask(true);
    QMessageBox *box = screen.alert.current();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QImage shot = box->grab().toImage();
    QVERIFY(shot.save(QStringLiteral("%1/confirmation-%2.png")
                          .arg(TestEnvironment::outputDir(), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    // Four pixels down is past the outline and still above the text, so the plain background shows
    // there.
    const QColor inside = shot.pixelColor(shot.width() / 2, 4);
    QCOMPARE(inside.rgb(), Brand::canvas.resolve(dark).rgb());
    const QColor behind = Brand::panel.resolve(dark);
    // The middle of each of the four sides, away from the corners.
    for (const QPoint edge : {QPoint(shot.width() / 2, 0), QPoint(0, shot.height() / 2),
                              QPoint(shot.width() - 1, shot.height() / 2), QPoint(shot.width() / 2, shot.height() - 1)}) {
        const QColor line = shot.pixelColor(edge);
        const int apart = qAbs(line.red() - behind.red()) + qAbs(line.green() - behind.green())
                          + qAbs(line.blue() - behind.blue());
        // The channel differences are summed, 765 at most. Canvas against panel gives 7 + 7 + 9 =
        // 23 in light and 13 + 13 + 12 = 38 in dark, so a box without a line fails. Even the
        // border colour would reach just 48 in dark.
        QVERIFY2(apart > 90, qPrintable(QStringLiteral("%1 at %2,%3").arg(line.name()).arg(edge.x()).arg(edge.y())));
    }
    theme.apply(Appearance::light);
}

MIRAVEL_TEST_MAIN(ConfirmationAlertTest, QApplication)
#include "tst_ConfirmationAlert.moc"
