/*
 * Drives the shell's error alert through a shown RootView: a test sets an error in the store, and
 * the message box is then reached through the root's alert(). Control also runs the other way,
 * since dismissing the box by its button or by Escape must leave the store's error empty. The
 * fixture, page context and root are rebuilt around each test, so no error or open box carries
 * over. The box appears and goes away asynchronously, so tests wait for it before reading it.
 */
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"

#include "ui/kit/sheets/SheetDialog.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/RootView.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Gives null for a null box or when no button has that object name, so callers wait for the box
// before using the result.
QPushButton *okButton(QMessageBox *box)
{
    return box ? box->findChild<QPushButton *>(QStringLiteral("errorAlertButton")) : nullptr;
}

// A click as the window system delivers it, so modality decides whether it arrives.
void systemClick(QWidget *widget)
{
    QWidget *window = widget->window();
    // The event goes to the native window, so the widget's centre is mapped into window
    // coordinates first. The window must already be shown, or it may have no handle.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

} // namespace

class TestErrorAlert final : public QObject {
    Q_OBJECT

private slots:
    // Built in dependency order: the page context points at the fixture's store, and the root is
    // built on that context.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        m_pages = std::make_unique<TestPageContext>(&m_fixture->store());
        m_root = std::make_unique<RootView>(m_pages->context());
        m_root->resize(1000, 700);
        m_root->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_root.get()));
    }

    void cleanup()
    {
        // Reverse of init(), so the root goes while the context and store it was built on still
        // exist.
        m_root.reset();
        m_pages.reset();
        m_fixture.reset();
    }

    void showsTheTextAndClearsOnItsButton()
    {
        AppStore &store = m_fixture->store();
        store.setError(QStringLiteral("请输入有效的手机号"));
        QVERIFY(QTest::qWaitFor([&] { return m_root->alert()->box() && m_root->alert()->box()->isVisible(); }));
        QMessageBox *box = m_root->alert()->box();
        QCOMPARE(box->windowTitle(), QStringLiteral("提示"));
        QCOMPARE(box->text(), QStringLiteral("请输入有效的手机号"));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(okButton(box)->text(), QStringLiteral("知道了"));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        box->grab().save(TestEnvironment::outputDir() + QStringLiteral("/error-alert.png"));

        systemClick(okButton(box));
        QCOMPARE(store.error(), std::nullopt);
        // The store is cleared by the time the click returns, but the box may go later, hence the
        // wait here only.
        QVERIFY(QTest::qWaitFor([&] { return !m_root->alert()->box(); }));

        // The same text raised again shows again.
        store.setError(QStringLiteral("请输入有效的手机号"));
        QVERIFY(QTest::qWaitFor([&] { return m_root->alert()->box() && m_root->alert()->box()->isVisible(); }));
        QCOMPARE(m_root->alert()->box()->text(), QStringLiteral("请输入有效的手机号"));
        QTest::keyClick(m_root->alert()->box(), Qt::Key_Escape);
        QCOMPARE(store.error(), std::nullopt);
    }

    void followsTheStoreWhileOpen()
    {
        AppStore &store = m_fixture->store();
        store.setError(QStringLiteral("一"));
        QVERIFY(QTest::qWaitFor([&] { return m_root->alert()->box() != nullptr; }));
        QMessageBox *first = m_root->alert()->box();
        store.setError(QStringLiteral("二"));
        // Lets the event loop run, so a box replaced late would show up in the pointer comparison.
        QTest::qWait(20);
        QCOMPARE(m_root->alert()->box(), first);
        QCOMPARE(first->text(), QStringLiteral("二"));

        // Cleared elsewhere: the alert closes and reports nothing.
        store.setError(std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return !m_root->alert()->box(); }));
        QCOMPARE(store.error(), std::nullopt);
    }

    void isClickableOverAnOpenSheet()
    {
        auto *sheet = new SheetDialog(m_root->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(QApplication::activeModalWidget(), sheet);

        AppStore &store = m_fixture->store();
        store.setError(QStringLiteral("网络连接已断开"));
        QVERIFY(QTest::qWaitFor([&] { return m_root->alert()->box() && m_root->alert()->box()->isVisible(); }));
        QMessageBox *box = m_root->alert()->box();
        // A window-modal box blocks its parent window, so the sheet must be the parent while it is
        // the active modal widget.
        QCOMPARE(box->parentWidget(), sheet);
        QVERIFY(QTest::qWaitForWindowExposed(box));

        systemClick(okButton(box));
        QCOMPARE(store.error(), std::nullopt);
        QVERIFY(sheet->isVisible()); // the sheet stays
        // Closing also deletes the sheet, through WA_DeleteOnClose.
        sheet->close();
    }

private:
    std::unique_ptr<StoreFixture> m_fixture;
    std::unique_ptr<TestPageContext> m_pages;
    std::unique_ptr<RootView> m_root;
};

MIRAVEL_TEST_MAIN(TestErrorAlert, QApplication)
#include "tst_ErrorAlert.moc"
