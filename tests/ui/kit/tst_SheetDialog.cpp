/*
 * Checks the sizes and buttons of SheetDialog, how SheetPresenter follows a changing item, and how
 * ReadableWidth places its content. The presenter tests go through Screen, which hands present()
 * an item as key, a builder for the sheet and a callback that clears the item. Counting the runs
 * of both shows when a sheet is built and when the item is cleared. Closed sheets are deleted
 * later, from the event loop, so tests that follow one to its end watch it through a QPointer.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ReadableWidth.h"
#include "ui/kit/sheets/SheetDialog.h"
#include "ui/kit/sheets/SheetPresenter.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

class SheetDialogTest final : public QObject {
    Q_OBJECT
private slots:
    void sizesAndModality();
    void toolbarCancelRejects();
    void presenterReplacesTheSheet();
    void presenterKeepsTheSameKey();
    void presenterDismissIsQuiet();
    void readableWidth_data();
    void readableWidth();
};

void SheetDialogTest::sizesAndModality()
{
    QWidget window;
    window.resize(1000, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *sheet = new SheetDialog(&window);
    // The close() at the end then deletes this heap sheet; the one on the stack below must not
    // have the attribute.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->minimumSize(), QSize(560, 460));
    QCOMPARE(sheet->size(), QSize(640, 620));
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QVERIFY(sheet->isVisible());
    // Below the minimum on both sides, so Qt raises it to 560 x 460.
    sheet->resize(300, 200);
    QCOMPARE(sheet->size(), QSize(560, 460));

    // The size passed in is not the final one: 600 x 500 opens 80 wider and 160 higher, at 680 x
    // 660.
    SheetDialog custom(&window, QSize(600, 500));
    QCOMPARE(custom.size(), QSize(680, 660));
    sheet->close();
}

void SheetDialogTest::toolbarCancelRejects()
{
    SheetDialog sheet;
    sheet.setNavigationTitle(QStringLiteral("新建项目"));
    QPushButton *cancel = sheet.addCancelButton();
    sheet.addConfirmButton(QStringLiteral("创建"));
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QCOMPARE(sheet.windowTitle(), QStringLiteral("新建项目"));
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // The spy has to exist before the click, or the signal would be missed.
    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
}

namespace {

// A screen with an optional item presented as a sheet, as screens use the presenter.
struct Screen {
    explicit Screen(QWidget *host) : presenter(host) {}

    void show(const QString &item)
    {
        // Stored before present(), which may close the previous sheet; the item must already be
        // the new one by then.
        this->item = item;
        // The builder captures its own copy of the string, since the parameter is a reference that
        // may not outlive this call.
        presenter.present(item, [this, item](QWidget *parent) {
            ++built;
            auto *sheet = new SheetDialog(parent);
            sheet->setNavigationTitle(item);
            return sheet;
        }, [this] { this->item.reset(); ++cleared; });
    }

    SheetPresenter presenter;
    std::optional<QString> item;
    // Stays at 1 when the same item is shown again while its sheet is open.
    int built = 0;
    int cleared = 0;
};

} // namespace

void SheetDialogTest::presenterReplacesTheSheet()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Screen screen(&window);
    screen.show(QStringLiteral("A"));
    QPointer<SheetDialog> first = screen.presenter.current();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->navigationTitle(), QStringLiteral("A"));

    screen.show(QStringLiteral("B"));
    QPointer<SheetDialog> second = screen.presenter.current();
    QVERIFY(second != first);
    // The old sheet may be deleted already or just hidden; either will do at this point.
    QVERIFY(!first || !first->isVisible());
    QVERIFY(second->isVisible());
    QCOMPARE(screen.cleared, 0); // closing A does not clear the item, which now holds B
    QCOMPARE(screen.item.value(), QStringLiteral("B"));
    QTRY_VERIFY(!first); // A is gone

    // Clearing the item and forgetting the sheet happen within reject(); the deletion follows
    // later.
    second->reject(); // the user closes B
    QCOMPARE(screen.cleared, 1);
    QVERIFY(!screen.item);
    QVERIFY(!screen.presenter.current());
    QTRY_VERIFY(!second);
}

void SheetDialogTest::presenterKeepsTheSameKey()
{
    QWidget window;
    window.show();
    Screen screen(&window);
    screen.show(QStringLiteral("A"));
    SheetDialog *sheet = screen.presenter.current();
    screen.show(QStringLiteral("A"));
    QCOMPARE(screen.built, 1);
    QCOMPARE(screen.presenter.current(), sheet);
    // Accepting clears the item just as rejecting does.
    sheet->accept();
    QCOMPARE(screen.cleared, 1);
    // Shown again after closing: a fresh sheet.
    screen.show(QStringLiteral("A"));
    QCOMPARE(screen.built, 2);
}

void SheetDialogTest::presenterDismissIsQuiet()
{
    QWidget window;
    window.show();
    Screen screen(&window);
    screen.show(QStringLiteral("A"));
    QPointer<SheetDialog> sheet = screen.presenter.current();
    // Closing from code leaves the item alone: the callback does not run, so the item still holds
    // A.
    screen.presenter.dismiss();
    QCOMPARE(screen.cleared, 0);
    QVERIFY(!screen.presenter.current());
    QTRY_VERIFY(!sheet);
}

void SheetDialogTest::readableWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<QRect>("content");
    // The spare width is split evenly: (1400 - 960) / 2 = 220 on the left.
    QTest::newRow("wide window") << 1400 << QRect(220, 0, 960, 300);
    QTest::newRow("narrow window") << 800 << QRect(0, 0, 800, 300);
    // The boundary: at exactly 960 there is no margin left to share.
    QTest::newRow("exactly") << 960 << QRect(0, 0, 960, 300);
}

void SheetDialogTest::readableWidth()
{
    QFETCH(int, available);
    QFETCH(QRect, content);
    ReadableWidth page(960, new QWidget);
    page.resize(available, 300);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.content()->geometry(), content);
}

MIRAVEL_TEST_MAIN(SheetDialogTest, QApplication)
#include "tst_SheetDialog.moc"
