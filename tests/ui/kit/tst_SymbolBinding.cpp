/*
 * Checks that a symbol bound to a button, a label, a line edit's action or a tab is drawn in the
 * brand colour for the light or dark appearance around it. The tests bind a Symbol through
 * SymbolBinding, fetch the drawn pixmap, and compare its ink() with the opaque() brand colour for
 * the expected appearance. They then change a palette and fetch the pixmap again, without turning
 * the event loop in between, so the new colour has to be there as soon as setPalette() returns.
 */
#include "support/SymbolInk.h"
#include "support/TestEnvironment.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/SymbolBinding.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The colour of a symbol's strokes, as an opaque colour.
QColor ink(const QPixmap &pixmap)
{
    QColor strokes = symbolInk(pixmap.toImage());
    // Alpha is dropped here and in opaque(), so a brand colour that is itself translucent compares
    // by its red, green and blue alone.
    strokes.setAlpha(255);
    return strokes;
}

QColor opaque(const BrandColor &color, bool dark)
{
    QColor resolved = color.resolve(dark);
    resolved.setAlpha(255);
    return resolved;
}

} // namespace

class SymbolBindingTest final : public QObject {
    Q_OBJECT

private slots:
    // Each kind of place shows the symbol in the colour of its appearance and draws it again when
    // its palette changes.
    void placesFollowTheirPalette_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("button") << "button";
        QTest::newRow("label") << "label";
        QTest::newRow("line edit action") << "action";
        QTest::newRow("tab") << "tab";
    }
    void placesFollowTheirPalette()
    {
        QFETCH(QString, place);
        QWidget host;
        host.setPalette(Brand::palette(false));
        auto *button = new QPushButton(&host);
        auto *label = new QLabel(&host);
        auto *field = new QLineEdit(&host);
        auto *tabs = new QTabWidget(&host);
        // The page starts without a parent; addTab() hands it to the tab widget, so it goes with
        // host like the others.
        auto *page = new QWidget;
        tabs->addTab(page, QStringLiteral("通用"));
        QAction *action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
        const Symbol symbol{QStringLiteral("magnifyingglass"), Brand::green, 16, {}};
        // Holds a way to fetch the picture, not the picture itself: each call reads the place
        // again, so the comparisons below see a redraw instead of a stale copy.
        std::function<QPixmap()> drawn;
        if (place == u"button") {
            SymbolBinding::bind(button, symbol);
            drawn = [button] { return button->icon().pixmap(16, 16); };
        } else if (place == u"label") {
            SymbolBinding::bind(label, symbol);
            drawn = [label] { return label->pixmap(); };
        } else if (place == u"action") {
            SymbolBinding::bind(action, field, symbol);
            drawn = [action] { return action->icon().pixmap(16, 16); };
        } else {
            SymbolBinding::bind(tabs, page, symbol);
            // A tab put before it moves the page: the symbol stays with the page.
            tabs->insertTab(0, new QWidget, QStringLiteral("连接"));
            // The index is looked up on each call. The insertion above moved the page from index 0
            // to 1, so a fixed 0 would read the new tab, which has no symbol.
            drawn = [tabs, page] { return tabs->tabIcon(tabs->indexOf(page)).pixmap(16, 16); };
        }
        QCOMPARE(ink(drawn()), opaque(Brand::green, false));
        // The children have no palette of their own and inherit the host's, so this one call
        // reaches whichever place is bound. Going back to light afterwards shows that the redraw
        // works in both directions.
        host.setPalette(Brand::palette(true));
        QCOMPARE(ink(drawn()), opaque(Brand::green, true));
        host.setPalette(Brand::palette(false));
        QCOMPARE(ink(drawn()), opaque(Brand::green, false));
    }

    // Binding again replaces the symbol; a disabled button draws in its own tint.
    void rebindingReplacesAndDisabledTints()
    {
        QPushButton button;
        button.setPalette(Brand::palette(true));
        SymbolBinding::bind(&button, {QStringLiteral("play.fill"), Brand::green, 16, Brand::muted});
        SymbolBinding::bind(&button, {QStringLiteral("pause.fill"), Brand::green, 16, Brand::muted});
        // A binding lives as a child object of its button. The count is taken straight after the
        // second bind, so a first binding merely scheduled for later deletion would still be
        // counted and fail here.
        QCOMPARE(button.findChildren<SymbolBinding *>().size(), 1);
        QCOMPARE(SymbolBinding::bound(&button)->name, QStringLiteral("pause.fill"));
        QCOMPARE(ink(button.icon().pixmap(16, 16, QIcon::Normal)), opaque(Brand::green, true));
        // The fourth member of the symbol supplies the colour of the disabled icon, while the
        // normal icon keeps the third.
        QCOMPARE(ink(button.icon().pixmap(16, 16, QIcon::Disabled)), opaque(Brand::muted, true));
        // The label is a child of the button and is deleted with it. It was never bound, so
        // bound() has to give null.
        QVERIFY(!SymbolBinding::bound(new QLabel(&button)));
    }

    // A filled button's own palette carries its fill: the window's appearance decides.
    void theWindowDecides()
    {
        QWidget window;
        window.setPalette(Brand::palette(true));
        auto *button = new QPushButton(&window);
        QPalette fill = button->palette();
        fill.setColor(QPalette::Window, Brand::accentFill.resolve(true));
        // From here the button carries its own Window colour and no longer inherits that role.
        // Changing the window's palette below leaves it as it is, so a symbol that judged light or
        // dark by the button would miss the change.
        button->setPalette(fill);
        SymbolBinding::bind(button, {QStringLiteral("sparkles"), Brand::muted, 14});
        QCOMPARE(ink(button->icon().pixmap(14, 14)), opaque(Brand::muted, true));
        window.setPalette(Brand::palette(false));
        QCOMPARE(ink(button->icon().pixmap(14, 14)), opaque(Brand::muted, false));
    }
};

MIRAVEL_TEST_MAIN(SymbolBindingTest, QApplication)
#include "tst_SymbolBinding.moc"
