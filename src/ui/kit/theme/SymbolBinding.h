#pragma once

#include "ui/kit/theme/BrandColor.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QTabWidget;
class QWidget;

// A system symbol in a Brand colour; `disabled` tints a disabled button (the same colour when
// absent). The size is the design's: it is drawn larger as the desktop's text is (Fonts::scaled).
struct Symbol {
    Symbol(QString name, BrandColor color, int size, std::optional<BrandColor> disabled = std::nullopt)
        : name(std::move(name)), color(color), size(size), disabled(disabled)
    {
    }

    QString name;
    BrandColor color;
    int size;
    std::optional<BrandColor> disabled;
};

// Ties a symbol to the control that shows it: the symbol is drawn now for the appearance of the
// control's window and drawn again whenever the control's palette or style changes, so a live
// switch of appearance (the desktop's setting or the app's own) never leaves a symbol in the
// colours it was first drawn in. The window decides, not the control: a filled button's own
// palette carries its fill, not the appearance. Binding the same place again replaces its symbol.
// The binding lives as long as the control (for an action, the action).
class SymbolBinding final : public QObject {
    Q_OBJECT
public:
    // The button's icon; the button's icon size is the symbol's.
    static void bind(QAbstractButton *button, Symbol symbol);
    // The label's picture.
    static void bind(QLabel *label, Symbol symbol);
    // The action's icon, in the appearance of the widget that shows it (a line edit, a menu's owner).
    static void bind(QAction *action, QWidget *owner, Symbol symbol);
    // The icon of the tab that shows `page`.
    static void bind(QTabWidget *tabs, QWidget *page, Symbol symbol);

    // The symbol bound to a button or label, for tests and accessibility checks.
    static std::optional<Symbol> bound(const QObject *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Draw = std::function<void(const Symbol &symbol, bool dark)>;

    SymbolBinding(QObject *target, QWidget *appearance, const QObject *place, Symbol symbol, Draw draw);
    static void attach(QObject *target, QWidget *appearance, const QObject *place, Symbol symbol, Draw draw);
    void redraw(bool force);

    QPointer<QWidget> m_appearance;
    const QObject *m_place;
    Symbol m_symbol;
    Draw m_draw;
    std::optional<bool> m_drawnDark;
};
