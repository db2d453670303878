/*
 * Keeps icons and pixmaps in step with light or dark mode through a small child object on each
 * target. The bind overloads supply the drawing function; attach reuses a matching binding or
 * creates one, and draws at once. Later palette and style events on the appearance widget arrive
 * in eventFilter, and redraw skips the work when the mode is the one last drawn.
 */
#include "ui/kit/theme/SymbolBinding.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QTabWidget>

namespace {

// A symbol's size is the design's, beside text of the design's size: it grows as the text does.
int sideOf(const Symbol &symbol)
{
    return Fonts::scaled(symbol.size);
}

QIcon iconFor(const Symbol &symbol, bool dark)
{
    return Icons::symbol(symbol.name, symbol.color.resolve(dark), symbol.disabled.value_or(symbol.color).resolve(dark),
                         sideOf(symbol));
}

} // namespace

SymbolBinding::SymbolBinding(QObject *target, QWidget *appearance, const QObject *place, Symbol symbol, Draw draw)
    : QObject(target), m_appearance(appearance), m_place(place), m_symbol(std::move(symbol)), m_draw(std::move(draw))
{
    setObjectName(QStringLiteral("symbolBinding"));
    appearance->installEventFilter(this);
}

void SymbolBinding::attach(QObject *target, QWidget *appearance, const QObject *place, Symbol symbol, Draw draw)
{
    for (SymbolBinding *binding : target->findChildren<SymbolBinding *>(Qt::FindDirectChildrenOnly)) {
        // Both the place and the appearance widget have to match, so each page of one tab widget
        // gets a binding of its own.
        if (binding->m_place == place && binding->m_appearance == appearance) {
            binding->m_symbol = std::move(symbol);
            // Forced because the symbol may differ while the mode does not, and the mode check
            // would then skip the drawing.
            binding->redraw(true);
            return;
        }
    }
    auto *binding = new SymbolBinding(target, appearance, place, std::move(symbol), std::move(draw));
    binding->redraw(true);
}

void SymbolBinding::bind(QAbstractButton *button, Symbol symbol)
{
    attach(button, button, nullptr, std::move(symbol), [button](const Symbol &drawn, bool dark) {
        button->setIcon(iconFor(drawn, dark));
        button->setIconSize(QSize(sideOf(drawn), sideOf(drawn)));
    });
}

void SymbolBinding::bind(QLabel *label, Symbol symbol)
{
    attach(label, label, nullptr, std::move(symbol), [label](const Symbol &drawn, bool dark) {
        label->setPixmap(Icons::pixmap(drawn.name, drawn.color.resolve(dark), sideOf(drawn), label->devicePixelRatioF()));
    });
}

void SymbolBinding::bind(QAction *action, QWidget *owner, Symbol symbol)
{
    attach(action, owner, nullptr, std::move(symbol), [action](const Symbol &drawn, bool dark) {
        action->setIcon(iconFor(drawn, dark));
    });
}

void SymbolBinding::bind(QTabWidget *tabs, QWidget *page, Symbol symbol)
{
    const QPointer<QWidget> shown(page);
    attach(tabs, tabs, page, std::move(symbol), [tabs, shown](const Symbol &drawn, bool dark) {
        // The page is held weakly and its index looked up at each draw, so a tab that has moved
        // still gets its own icon. A deleted or removed page gives -1, and no tab icon is touched.
        const int index = shown ? tabs->indexOf(shown) : -1;
        if (index >= 0)
            tabs->setTabIcon(index, iconFor(drawn, dark));
        // The icon size is shared by the whole tab widget, so it only grows here: at 16, a symbol
        // drawn at 20 raises it to 20, and a later one at 18 leaves it there.
        tabs->setIconSize(tabs->iconSize().expandedTo(QSize(sideOf(drawn), sideOf(drawn))));
    });
}

std::optional<Symbol> SymbolBinding::bound(const QObject *target)
{
    for (const SymbolBinding *binding : target->findChildren<SymbolBinding *>(Qt::FindDirectChildrenOnly)) {
        // Bindings with a place belong to single tabs and are passed over.
        if (!binding->m_place)
            return binding->m_symbol;
    }
    return std::nullopt;
}

bool SymbolBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_appearance
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        redraw(false);
    return QObject::eventFilter(watched, event);
}

void SymbolBinding::redraw(bool force)
{
    // An action can outlive the widget whose appearance it follows; there is then no palette to
    // read.
    if (!m_appearance)
        return;
    // Every Brand colour resolves from light or dark alone: the same mode draws the same pixels.
    const bool dark = Brand::isDark(m_appearance->window()->palette());
    if (!force && m_drawnDark == dark)
        return;
    m_drawnDark = dark;
    m_draw(m_symbol, dark);
}
