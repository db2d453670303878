#include "ui/kit/theme/KitStyleSheet.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"

#include <QStringList>

namespace KitStyleSheet {

namespace {

// The opacity of muted that makes the edge of a surface of its own.
double surfaceEdgeOpacity(bool dark)
{
    return dark ? 0.6 : 0.35;
}

// Resolves Brand colours for one appearance as style-sheet values.
class Colours {
public:
    explicit Colours(bool dark) : m_dark(dark) {}
    QString operator()(const BrandColor &color, double opacity = 1) const { return color.css(m_dark, opacity); }
    bool dark() const { return m_dark; }

private:
    bool m_dark;
};

// Rules of equal weight win by order, so each family lists its states in this order: base,
// hover, pressed, checked, disabled.
void tones(QStringList &rules, const Colours &c)
{
    const std::pair<const char *, BrandColor> tones[] = {
        {"text", Brand::text},       {"soft", Brand::soft},       {"muted", Brand::muted},
        {"green", Brand::green},     {"warning", Brand::warning}, {"danger", Brand::danger},
        {"onAccent", Brand::onAccent},
    };
    for (const auto &[name, color] : tones)
        rules << QStringLiteral("*[tone=\"%1\"] { color: %2; }").arg(QLatin1String(name), c(color));
    rules << QStringLiteral("*[tone=\"overArt\"] { color: white; background: transparent; }")
          << QStringLiteral("*[tone=\"overArtSoft\"] { color: rgba(255, 255, 255, 217); background: transparent; }");
}

// A length of the design at the desktop's text size, for a style sheet.
QString px(int design)
{
    return QString::number(Fonts::scaled(design)) + QStringLiteral("px");
}

// The same, less a fixed length (a border drawn inside it).
QString pxLess(int design, int fixed)
{
    return QString::number(Fonts::scaled(design) - fixed) + QStringLiteral("px");
}

void buttons(QStringList &rules, const Colours &c)
{
    // Capsules of height 32 (min-height counts the content box only), grown with the text. A clear
    // 2-point border that takes the focus ring's colour, so focus does not move the label.
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"] { background: %1; color: %2;"
                            " border: 2px solid transparent; border-radius: %3; padding: %4 %5; min-height: %6; }")
                 .arg(c(Brand::accentFill), c(Brand::onAccent), px(16), pxLess(7, 2), pxLess(16, 2), px(18));
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"]:hover:enabled { background: %1; }")
                 .arg(c(Brand::accentFill));
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"]:pressed:enabled { background: %1; }")
                 .arg(c(Brand::accentFill, 0.8));
    // The ring is in the colour of text on the accent: the accent green itself would vanish in the dark.
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"]:focus { border-color: %1; }")
                 .arg(c(Brand::onAccent, 0.5));
    rules << QStringLiteral("QAbstractButton[kitButton=\"primary\"]:disabled { background: %1; color: %2; }")
                 .arg(c(Brand::chip), c(Brand::muted));

    // The secondary capsule is also the look of every button Qt builds itself (alerts, dialogs).
    const QString secondary = QStringLiteral("QAbstractButton[kitButton=\"secondary\"]");
    const QString boxes = QStringLiteral("QMessageBox QPushButton, QDialogButtonBox QPushButton");
    rules << QStringLiteral("%1, %2 { background: transparent; color: %3; border: 1px solid %4; border-radius: %5;"
                            " padding: %6 %7; min-height: %8; }")
                 .arg(secondary, boxes, c(Brand::text), c(Brand::border), px(16), px(6), px(14), px(18));
    rules << QStringLiteral("QMessageBox QPushButton, QDialogButtonBox QPushButton { min-width: 56px; }");
    const auto state = [&](const QString &pseudo, const QString &body) {
        rules << QStringLiteral("%1%3, QMessageBox QPushButton%3, QDialogButtonBox QPushButton%3 { %2 }")
                     .arg(secondary, body, pseudo);
    };
    state(QStringLiteral(":hover:enabled"), QStringLiteral("background: %1;").arg(c(Brand::hover)));
    state(QStringLiteral(":pressed:enabled"), QStringLiteral("background: %1;").arg(c(Brand::selection)));
    state(QStringLiteral(":focus"), QStringLiteral("border-color: %1;").arg(c(Brand::green, 0.7)));
    state(QStringLiteral(":disabled"), QStringLiteral("color: %1; background: transparent;").arg(c(Brand::muted)));

    // Text links: no frame; their colour is their tone.
    rules << QStringLiteral("QAbstractButton[kitButton=\"link\"] { border: none; background: transparent;"
                            " padding: 2px 0; text-align: left; }");
    rules << QStringLiteral("QAbstractButton[kitButton=\"link\"]:hover:enabled { text-decoration: underline; }");
    rules << QStringLiteral("QAbstractButton[kitButton=\"link\"]:focus { text-decoration: underline; }");

    // A button that opens a menu and already shows a symbol for it: no extra arrow.
    rules << QStringLiteral("QToolButton[kitButton=\"menu\"]::menu-indicator { image: none; width: 0; }");

    // List rows that are buttons: the whole row takes clicks and fills under the pointer.
    rules << QStringLiteral("QAbstractButton[kitButton=\"row\"] { border: none; background: transparent;"
                            " border-radius: 8px; padding: 0; text-align: left; }");
    rules << QStringLiteral("QAbstractButton[kitButton=\"row\"]:hover:enabled { background: %1; }").arg(c(Brand::hover));
    rules << QStringLiteral("QAbstractButton[kitButton=\"row\"]:pressed:enabled { background: %1; }")
                 .arg(c(Brand::selection));
    rules << QStringLiteral("QAbstractButton[kitButton=\"row\"]:focus { border: 1px solid %1; }").arg(c(Brand::green, 0.7));

    // Chips of ChipTabs: one state property, three looks.
    rules << QStringLiteral("QAbstractButton[chip] { border-radius: 14px; padding: 5px 12px; background: transparent;"
                            " border: 1px solid transparent; }");
    rules << QStringLiteral("QAbstractButton[chip=\"off\"] { color: %1; border-color: %2; }")
                 .arg(c(Brand::muted), c(Brand::border));
    rules << QStringLiteral("QAbstractButton[chip=\"accent\"] { color: %1; background: %2; }")
                 .arg(c(Brand::green), c(Brand::green, 0.14));
    // The chip fill hardly stands off the canvas: the chosen grey chip's label is heavier too.
    rules << QStringLiteral("QAbstractButton[chip=\"neutral\"] { color: %1; background: %2; font-weight: 600; }")
                 .arg(c(Brand::text), c(Brand::chip));
    rules << QStringLiteral("QAbstractButton[chip]:focus { border-color: %1; }").arg(c(Brand::green, 0.7));

    // Segmented pickers: a joined capsule; only the outer ends are rounded.
    rules << QStringLiteral("QAbstractButton[segment] { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: 0; padding: %4 %5; min-height: %6; }")
                 .arg(c(Brand::chip), c(Brand::text), c(Brand::border), px(5), px(14), px(18));
    rules << QStringLiteral("QAbstractButton[segment=\"first\"] { border-top-left-radius: %1;"
                            " border-bottom-left-radius: %1; }")
                 .arg(px(15));
    rules << QStringLiteral("QAbstractButton[segment=\"last\"] { border-top-right-radius: %1;"
                            " border-bottom-right-radius: %1; }")
                 .arg(px(15));
    rules << QStringLiteral("QAbstractButton[segment=\"middle\"], QAbstractButton[segment=\"last\"] { border-left: none; }");
    rules << QStringLiteral("QAbstractButton[segment]:hover:enabled { background: %1; }").arg(c(Brand::border));
    rules << QStringLiteral("QAbstractButton[segment]:checked:enabled { background: %1; color: %2; }")
                 .arg(c(Brand::accentFill), c(Brand::onAccent));
    rules << QStringLiteral("QAbstractButton[segment]:focus { border-color: %1; }").arg(c(Brand::green, 0.7));
}

void fields(QStringList &rules, const Colours &c)
{
    // Single-line fields are capsules of height 32; the sign-in screen's are 38. Both grow with
    // the text.
    rules << QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %6;"
                            " padding: %7 13px; min-height: %8; selection-background-color: %4;"
                            " selection-color: %5; }")
                 .arg(c(Brand::canvas), c(Brand::text), c(Brand::border), c(Brand::green, 0.35), c(Brand::text),
                      px(16), px(5), px(20));
    const int tall = Fonts::scaled(38);
    rules << QStringLiteral("QLineEdit[kitField=\"tall\"] { border-radius: %1px; padding: 0 13px; min-height: %2px; }")
                 .arg(tall / 2)
                 .arg(tall - 2);
    rules << QStringLiteral("QLineEdit:focus { border-color: %1; }").arg(c(Brand::green, 0.7));
    rules << QStringLiteral("QLineEdit:disabled { color: %1; }").arg(c(Brand::muted));
    // The field inside a spin box or combo box is drawn by its owner.
    rules << QStringLiteral("QAbstractSpinBox QLineEdit, QComboBox QLineEdit { border: none; background: transparent;"
                            " padding: 0; border-radius: 0; min-height: 0; }");
    rules << QStringLiteral("QPlainTextEdit[readOnly=\"false\"], QTextEdit[readOnly=\"false\"] { background: %1;"
                            " color: %2; border: 1px solid %3; border-radius: 10px; padding: 4px 6px;"
                            " selection-background-color: %4; selection-color: %2; }")
                 .arg(c(Brand::canvas), c(Brand::text), c(Brand::border), c(Brand::green, 0.35));
    rules << QStringLiteral("QPlainTextEdit[readOnly=\"false\"]:focus, QTextEdit[readOnly=\"false\"]:focus"
                            " { border-color: %1; }")
                 .arg(c(Brand::green, 0.7));
    // A field whose card or band is already its surface (form sections, the library's search
    // band, the composer) draws no frame of its own: one box, not a box in a box.
    rules << QStringLiteral("QLineEdit[kitField=\"bare\"] { background: transparent; border: none; border-radius: 0;"
                            " padding: 5px 0; }");
    rules << QStringLiteral("QPlainTextEdit[kitField=\"bare\"] { background: transparent; border: none; padding: 0; }");
}

void choices(QStringList &rules, const Colours &c)
{
    // Radio buttons and check boxes: the kit's own marks in both appearances, centred on the
    // text's line. Unchecked: a ring on the panel; checked: the accent of a chosen segment, with
    // a dot (radio) or a check mark (check box) in the colour of text on it.
    rules << QStringLiteral("QRadioButton, QCheckBox { spacing: 8px; color: %1; background: transparent; }")
                 .arg(c(Brand::text));
    rules << QStringLiteral("QRadioButton:disabled, QCheckBox:disabled { color: %1; }").arg(c(Brand::muted));
    // The marks grow with the text beside them: 16 across at the design's text size.
    const int mark = Fonts::scaled(16);
    const int ring = Fonts::scaled(5);
    rules << QStringLiteral("QRadioButton::indicator, QCheckBox::indicator { width: %3px; height: %3px;"
                            " background: %1; border: 1px solid %2; subcontrol-position: left center; }")
                 .arg(c(Brand::panel), c(Brand::muted, 0.7))
                 .arg(mark - 2);
    rules << QStringLiteral("QRadioButton::indicator { border-radius: %1px; }").arg(mark / 2);
    rules << QStringLiteral("QCheckBox::indicator { border-radius: %1px; }").arg(Fonts::scaled(4));
    rules << QStringLiteral("QRadioButton::indicator:hover, QCheckBox::indicator:hover { border-color: %1; }")
                 .arg(c(Brand::green));
    rules << QStringLiteral("QRadioButton::indicator:checked { background: %1; border: %3px solid %2;"
                            " width: %4px; height: %4px; border-radius: %5px; }")
                 .arg(c(Brand::onAccent), c(Brand::accentFill))
                 .arg(ring)
                 .arg(mark - 2 * ring)
                 .arg(mark / 2);
    rules << QStringLiteral("QCheckBox::indicator:checked { background: %1; border-color: %1;"
                            " image: url(:/icons/checkmark.svg); }")
                 .arg(c(Brand::accentFill));
    rules << QStringLiteral("QRadioButton::indicator:disabled, QCheckBox::indicator:disabled { background: %1;"
                            " border-color: %2; }")
                 .arg(c(Brand::chip), c(Brand::border));
}

void menus(QStringList &rules, const Colours &c)
{
    // In the dark the panel alone hardly stands off the window: the edge is a stronger line.
    rules << QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 5px; }")
                 .arg(c(Brand::panel), c.dark() ? c(Brand::muted, 0.6) : c(Brand::border));
    rules << QStringLiteral("QMenu::item { color: %1; background: transparent; padding: 6px 24px 6px 10px;"
                            " border-radius: 5px; }")
                 .arg(c(Brand::text));
    rules << QStringLiteral("QMenu::item:selected { background: %1; }").arg(c(Brand::selection, 1.5));
    rules << QStringLiteral("QMenu::item:disabled { color: %1; }").arg(c(Brand::muted));
    rules << QStringLiteral("QMenu::icon { padding-left: 10px; }");
    rules << QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 4px 8px; }").arg(c(Brand::border));
    rules << QStringLiteral("QToolTip { color: %1; background: %2; border: 1px solid %3; padding: 4px 6px; }")
                 .arg(c(Brand::text), c(Brand::panel), c(Brand::border));
}

void scrollBars(QStringList &rules, const Colours &c)
{
    // Thin bars without arrows on a clear track; an unscrollable bar shows no handle.
    rules << QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; border: none; }");
    rules << QStringLiteral("QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; }");
    rules << QStringLiteral("QScrollBar::handle { background: %1; border-radius: 3px; margin: 1px; }")
                 .arg(c(Brand::muted, 0.55));
    rules << QStringLiteral("QScrollBar::handle:vertical { min-height: 28px; }");
    rules << QStringLiteral("QScrollBar::handle:horizontal { min-width: 28px; }");
    rules << QStringLiteral("QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %1; }")
                 .arg(c(Brand::muted));
    rules << QStringLiteral("QScrollBar::handle:disabled { background: transparent; }");
    rules << QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none;"
                            " background: none; }");
    rules << QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

void containers(QStringList &rules, const Colours &c)
{
    // Scroll areas and their viewports take the colour of what holds them.
    rules << QStringLiteral("QScrollArea[kitTransparent=\"true\"], QScrollArea[kitTransparent=\"true\"] > QWidget"
                            " > QWidget { background: transparent; }");
    rules << QStringLiteral("QMessageBox, QDialog { background: %1; }").arg(c(Brand::canvas));
    // An alert is a surface of its own over whatever it covers, rounded like the kit's cards.
    rules << QStringLiteral("QMessageBox { border: 1px solid %1; border-radius: %2px; }")
                 .arg(c(Brand::muted, surfaceEdgeOpacity(c.dark())))
                 .arg(alertRadius);
    // Alerts are not squeezed around a short question.
    rules << QStringLiteral("QMessageBox QLabel#qt_msgbox_label { min-width: 260px; padding: 4px 2px; }");
    // Hairlines between regions.
    rules << QStringLiteral("*[kitDivider=\"true\"] { background: %1; }").arg(c(Brand::border));
    // Progress: a rounded accent bar on a chip track; the busy bar sits on nothing.
    rules << QStringLiteral("QProgressBar[kitBar] { border: none; border-radius: 3px; background: %1; }")
                 .arg(c(Brand::chip));
    rules << QStringLiteral("QProgressBar[kitBar]::chunk { border-radius: 3px; background: %1; }").arg(c(Brand::green));
    rules << QStringLiteral("QProgressBar[kitBar=\"busy\"] { border-radius: 0; background: transparent; }");
    rules << QStringLiteral("QProgressBar[kitBar=\"busy\"]::chunk { border-radius: 0; }");
    // Tabs of a settings-like window: centred, text under the symbol's row, accent underline.
    rules << QStringLiteral("QTabWidget[kitTabs=\"centred\"]::tab-bar { alignment: center; }");
    rules << QStringLiteral("QTabWidget[kitTabs=\"centred\"]::pane { border: none; border-top: 1px solid %1; }")
                 .arg(c(Brand::border));
    rules << QStringLiteral("QTabWidget[kitTabs=\"centred\"] > QTabBar::tab { background: transparent; color: %1;"
                            " border: none; border-bottom: 2px solid transparent; padding: 8px 16px 6px 16px;"
                            " margin: 0 4px; }")
                 .arg(c(Brand::soft));
    rules << QStringLiteral("QTabWidget[kitTabs=\"centred\"] > QTabBar::tab:hover { color: %1; }").arg(c(Brand::text));
    rules << QStringLiteral("QTabWidget[kitTabs=\"centred\"] > QTabBar::tab:selected { color: %1;"
                            " border-bottom-color: %2; }")
                 .arg(c(Brand::text), c(Brand::green));
}

} // namespace

QColor surfaceEdge(bool dark)
{
    return Brand::muted.resolve(dark, surfaceEdgeOpacity(dark));
}

QString generate(bool dark)
{
    const Colours c(dark);
    QStringList rules;
    tones(rules, c);
    buttons(rules, c);
    fields(rules, c);
    choices(rules, c);
    menus(rules, c);
    scrollBars(rules, c);
    containers(rules, c);
    return rules.join(u'\n');
}

} // namespace KitStyleSheet
