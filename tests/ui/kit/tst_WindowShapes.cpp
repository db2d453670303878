// labels: display
// Windows of their own over a page (sheets, menus, alerts) on a real X server without a
// compositor, as the screen shows them: pictures taken from the screen, not from the widgets.
#include "support/TestEnvironment.h"

#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/SheetDialog.h"
#include "ui/kit/theme/Appearance.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/kit/theme/WindowCompositing.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTest>

#if MIRAVEL_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace {

// A page of white cards on the canvas, filling the top-left of the screen.
class Page final : public QWidget {
public:
    // Builds the whole page in the constructor: a frameless window with twelve cards in rows of
    // four. Card i goes to row i / 4 and column i % 4, so i = 5 lands in row 1, column 1.
    Page()
    {
        setWindowFlag(Qt::FramelessWindowHint);
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(20, 20, 20, 20);
        grid->setSpacing(16);
        for (int i = 0; i < 12; ++i) {
            auto *card = new SurfaceCard(8, this);
            card->content()->addWidget(new QLabel(QStringLiteral("分镜 %1").arg(i + 1), card));
            // The minimum sizes decide whether the grid fits the page: four cards of 220 with
            // three gaps of 16 and two margins of 20 need 968 of the 1000 pixels across, and three
            // rows need 522 of the 560 down.
            card->setMinimumSize(220, 150);
            grid->addWidget(card, i / 4, i % 4);
        }
        setGeometry(0, 0, 1000, 560);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is resolved at each paint and not stored, so a repaint picks up the current
        // appearance. The temporary painter ends with the statement.
        QPainter(this).fillRect(rect(), Brand::canvas.resolve(this));
    }
};

QImage screenAround(const QWidget *window, int margin)
{
    // The area is widened on each side by the margin, so the picture shows the window's edge and
    // shadow against whatever lies behind it.
    const QRect area = window->frameGeometry().adjusted(-margin, -margin, margin, margin);
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

void save(const QImage &image, const QString &name, bool dark)
{
    const QString path =
        TestEnvironment::outputDir() + QStringLiteral("/window-%1-%2.png").arg(name, dark ? "dark" : "light");
    // A failed check leaves only this helper: the test is marked as failed, but the caller goes on
    // to its next step.
    QVERIFY(image.save(path));
    qInfo("saved %s", qPrintable(path));
}

void settle()
{
    // A grab reads the screen as it is at that moment, so windows need real time to be drawn on it
    // before a picture is taken.
    QTest::qWait(200);
    TestEnvironment::settleLayouts();
}

// The darkest pixel of the screen in a square at a corner of a window.
int darkestAtCorner(const QWidget *window, int side)
{
    // The square starts at the window's top-left corner and runs side pixels right and down. Its
    // position is in screen coordinates, so pixels left outside the window's mask show what lies
    // behind.
    const QRect area = window->frameGeometry();
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), side, side).toImage();
    // Starts from the lightest grey, so each pixel can only lower it. A picture without pixels
    // gives 255.
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}

} // namespace

class TestWindowShapes final : public QObject {
    Q_OBJECT

private slots:
    void screens_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void screens()
    {
        QFETCH(bool, dark);
        Theme theme(nullptr);
        // The appearance is applied before the page is built, so the page and the windows over it
        // are first drawn in the right colours.
        theme.apply(dark ? Appearance::dark : Appearance::light);
        Page page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        SheetDialog sheet(&page);
        sheet.setNavigationTitle(QStringLiteral("生成视频"));
        sheet.addCancelButton();
        sheet.addConfirmButton(QStringLiteral("确认生成"));
        sheet.body()->addStretch(1);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // Moved once exposed, to a fixed place over the cards. With the margin of 24 the picture
        // then starts at x 156, y 36, inside the page.
        sheet.move(180, 60);
        settle();
        save(screenAround(&sheet, 24), QStringLiteral("sheet"), dark);
        // Each window is closed before the next one opens, otherwise it could appear in the next
        // picture.
        sheet.reject();

        QMenu menu;
        menu.addAction(QStringLiteral("个人设置"));
        menu.addAction(QStringLiteral("切换工作空间"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("退出登录"));
        // popup() returns at once, where exec() would wait in its own event loop and the picture
        // could not be taken from here.
        menu.popup(QPoint(260, 190));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        settle();
        save(screenAround(&menu, 12), QStringLiteral("menu"), dark);
        menu.hide();

        ConfirmationAlert alert(&page);
        ConfirmRequest request;
        request.title = QStringLiteral("确认退出当前账号？");
        request.confirmLabel = QStringLiteral("退出登录");
        request.destructive = true;
        alert.present(request, {});
        QMessageBox *box = alert.current();
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        box->move(300, 200);
        settle();
        save(screenAround(box, 16), QStringLiteral("signout-alert"), dark);
        box->reject();
        settle();
    }

private slots:
    // On a bare X server a menu is an opaque window shaped by a mask: no corner pixel shows the
    // black of an uncomposed see-through window. A compositor, once running, is noticed.
    void menusSeeThroughOnlyWhereComposed()
    {
        Theme theme(nullptr);
        theme.apply(Appearance::light);
        Page page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A precondition for the rest of the test: with a compositor already running, it stops
        // here.
        QVERIFY(!WindowCompositing::translucentWindows());
        QMenu menu;
        menu.addAction(QStringLiteral("个人设置"));
        menu.addAction(QStringLiteral("退出登录"));
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        settle();
        QVERIFY(!menu.testAttribute(Qt::WA_TranslucentBackground));
        // The mask is in the menu's own coordinates, so (0, 0) is its outermost corner pixel,
        // which the rounding must cut away.
        QVERIFY(!menu.mask().contains(QPoint(0, 0)));
        // Nothing at the corner darker than the menu's own edge over the page.
        QVERIFY2(darkestAtCorner(&menu, Theme::menuRadius) >= 0xC0, "a dark pixel at the menu's corner");
        menu.hide();

#if MIRAVEL_HAVE_XCB
        // Claim the compositing manager's selection, as a compositor does.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // The interface is null when the application does not run on the X11 platform plugin, and
        // the test cannot go on without its connection.
        QVERIFY(x11);
        xcb_connection_t *connection = x11->connection();
        const QByteArray name = "_NET_WM_CM_S0";
        // The 0 asks the server to create the atom if it does not exist yet. The reply belongs to
        // the caller and is freed below, once the atom has been used.
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
        QVERIFY(atom);
        const xcb_window_t owner = xcb_generate_id(connection);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        // An input-only window of one pixel that is never mapped. It exists to own the selection,
        // which needs a window as its owner.
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, owner, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        // Requests wait in the client's buffer, so they are flushed before the check that depends
        // on the server knowing the new owner.
        xcb_flush(connection);
        QVERIFY(WindowCompositing::translucentWindows());
        QMenu composed;
        composed.addAction(QStringLiteral("个人设置"));
        // Polishing is when a style sets up a widget, so the attribute can be checked without
        // showing the menu.
        composed.ensurePolished();
        QVERIFY(composed.testAttribute(Qt::WA_TranslucentBackground));
        // The server clears a selection when its owner window is destroyed, so this acts like a
        // compositor that quits.
        xcb_destroy_window(connection, owner);
        xcb_flush(connection);
        QVERIFY(!WindowCompositing::translucentWindows());
#endif
    }

    // The sign-out alert: its text starts at the margin, with no empty column for a symbol, and
    // the window is rounded like the kit's cards; a sheet has the alert's edge over the page.
    void alertAndSheetShapes()
    {
        Theme theme(nullptr);
        theme.apply(Appearance::light);
        Page page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        ConfirmationAlert alert(&page);
        ConfirmRequest request;
        request.title = QStringLiteral("确认退出当前账号？");
        request.confirmLabel = QStringLiteral("退出登录");
        request.destructive = true;
        alert.present(request, {});
        QMessageBox *box = alert.current();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        settle();
        // This is the object name QMessageBox gives to the label of its main text.
        auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(text);
        QVERIFY2(text->mapTo(box, QPoint(0, 0)).x() <= 20, qPrintable(QString::number(text->mapTo(box, QPoint(0, 0)).x())));
        // Checked first because an empty region contains no point: without a mask, the corner
        // check that follows would pass for the wrong reason.
        QVERIFY(!box->mask().isEmpty());
        QVERIFY(!box->mask().contains(QPoint(0, 0)));
        QVERIFY(box->mask().contains(box->rect().center()));
        box->reject();

        SheetDialog sheet(&page);
        sheet.setNavigationTitle(QStringLiteral("生成视频"));
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // This picture is rendered from the widget itself, not read from the screen, so the page
        // behind cannot affect it.
        const QImage shot = sheet.grab().toImage();
        const int canvas = qGray(Brand::canvas.resolve(false).rgb());
        // One point halfway down the left edge and one in the middle of the bottom edge. Both must
        // be more than 30 grey levels darker than the canvas.
        for (const QPoint at : {QPoint(0, shot.height() / 2), QPoint(shot.width() / 2, shot.height() - 1)})
            QVERIFY2(qGray(shot.pixel(at)) < canvas - 30, "no edge along the sheet");
        sheet.reject();
    }
};

MIRAVEL_TEST_MAIN(TestWindowShapes, QApplication)
#include "tst_WindowShapes.moc"
