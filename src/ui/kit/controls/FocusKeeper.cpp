#include "ui/kit/controls/FocusKeeper.h"

#include "ui/kit/controls/TypedFields.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace {

// Marks a page whose accessible name the keeper gave it, so that it follows the page's title.
constexpr const char *titledByKeeper = "focusKeeperTitled";
// The item a control shows, for a control reused for other items.
constexpr const char *itemKey = "focusKeeperItemKey";


// A page (a widget with a title of its own) or a window: where a reader is when it reads the title.
bool isPage(const QWidget *widget)
{
    return widget->isWindow() || !widget->windowTitle().isEmpty();
}

// The item the control shows, told by it or by the nearest container that tells one (a grid's
// tile around its button).
QString itemKeyOf(const QWidget *control)
{
    for (const QWidget *widget = control; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        const QVariant key = widget->property(itemKey);
        if (key.isValid())
            return key.toString();
    }
    return {};
}

bool isSheet(const QWidget *window)
{
    return qobject_cast<const QDialog *>(window) != nullptr;
}

// A scroll area that takes the focus to scroll by keys (a grid's, a list's): a place to rest on a
// page, where Return, Enter and Space act on nothing. Not a text view, where a focused link opens,
// nor an item view, where Return activates the current item.
bool isRestingArea(const QWidget *widget)
{
    return qobject_cast<const QAbstractScrollArea *>(widget) && !qobject_cast<const QAbstractItemView *>(widget)
           && !qobject_cast<const QTextEdit *>(widget) && !qobject_cast<const QPlainTextEdit *>(widget);
}

// Windows the kit did not make keep their own ways with the focus: menus, combo box lists and
// other pop-ups, tool tips, and Qt's own dialogs (the file dialog the media picker opens).
bool isOutsideTheRule(const QWidget *window)
{
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        break;
    }
    if (!qobject_cast<const QDialog *>(window))
        return false;
    for (const char *qtDialog : {"QFileDialog", "QColorDialog", "QFontDialog", "QInputDialog", "QProgressDialog",
                                 "QErrorMessage", "QWizard"}) {
        if (window->inherits(qtDialog))
            return true;
    }
    return false;
}

bool isShownIn(const QWidget *widget, const QWidget *window)
{
    return widget == window || (widget->isVisibleTo(window) && widget->isEnabled() && widget->isEnabledTo(window));
}

// Whether the control can take the focus over: shown and enabled in the window as it is now, and
// not inside `excluded` (a control being deleted still looks shown and enabled).
bool canHold(const QWidget *widget, const QWidget *window, const QWidget *excluded)
{
    return widget != window && widget->window() == window && isShownIn(widget, window)
           && (widget->focusPolicy() & Qt::TabFocus) != 0
           && !(excluded && (widget == excluded || excluded->isAncestorOf(widget)));
}

// The widgets of that name inside the parent, depth first. Not findChildren(): a parent deleting
// its children (the row of a control being deleted) holds empty places for those gone already.
void collectNamed(const QObject *parent, const QString &name, QList<QWidget *> &found)
{
    for (QObject *child : parent->children()) {
        if (!child)
            continue;
        if (child->isWidgetType() && child->objectName() == name)
            found << static_cast<QWidget *>(child);
        collectNamed(child, name, found);
    }
}

QList<QWidget *> named(const QObject *parent, const QString &name)
{
    QList<QWidget *> found;
    collectNamed(parent, name, found);
    return found;
}

// How many widgets of that name the same walk of the parent meets before the child's own subtree.
// A child its parent is deleting is no longer among its children, nor are the siblings deleted
// before it: none of them is counted.
qsizetype namedBefore(const QObject *parent, const QObject *child, const QString &name)
{
    const QObjectList &children = parent->children();
    if (!children.contains(child))
        return 0;
    qsizetype count = 0;
    for (QObject *sibling : children) {
        if (sibling == child)
            break;
        if (!sibling)
            continue;
        if (sibling->isWidgetType() && sibling->objectName() == name)
            ++count;
        count += named(sibling, name).size();
    }
    return count;
}

} // namespace

void FocusKeeper::install()
{
    if (qApp->findChild<FocusKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *keeper = new FocusKeeper(qApp);
    qApp->installEventFilter(keeper);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            keeper->track(window);
    }
}

void FocusKeeper::setItemKey(QWidget *control, const QString &key)
{
    control->setProperty(itemKey, key);
}

FocusKeeper::FocusKeeper(QObject *parent) : QObject(parent)
{
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the process passes here, some for objects whose type is not known where the
    // filter was built (the web engine's): only the events of interest look at what they reach.
    // It only watches: a place where the focus rests is harmless by what it is, never because a
    // key was taken from it.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::FocusIn:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (isOutsideTheRule(widget->window()))
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (widget->isWindow())
            track(widget);
        else if (!m_waiting.isEmpty())
            lookSoon(); // a control back, or its replacement
        break;
    case QEvent::FocusIn:
        track(widget->window());
        break;
    case QEvent::Hide:
        if (!event->spontaneous() && !widget->isWindow())
            hidden(widget);
        break;
    case QEvent::EnabledChange:
        if (!widget->isEnabled())
            disabled(widget);
        else if (!m_waiting.isEmpty())
            lookSoon();
        break;
    default:
        break;
    }
    return false;
}

void FocusKeeper::track(QWidget *window)
{
    // A window's focus widget changes without a word while the window is not active; its
    // platform window tells every change.
    QWindow *handle = window->windowHandle();
    if (!handle || m_held.contains(handle) || isOutsideTheRule(window))
        return;
    m_held.insert(handle, window->focusWidget());
    const QPointer<QWidget> owner(window);
    connect(handle, &QWindow::focusObjectChanged, this, [this, owner, handle] {
        if (owner)
            focusMoved(owner, handle);
    });
    connect(handle, &QObject::destroyed, this, [this, handle] { m_held.remove(handle); });
}

void FocusKeeper::focusMoved(QWidget *window, QWindow *handle)
{
    QWidget *before = m_held.value(handle);
    QWidget *now = window->focusWidget();
    m_held.insert(handle, now);
    // Moved on from where the rule put it: nothing waits to take it back there any more.
    m_waiting.removeIf([window, now](const Waiting &waiting) { return waiting.loss.window == window && waiting.parked != now; });
    if (m_moving || !before || before == now || before == window || !window->isVisible())
        return;
    const bool dropped = !now; // deleted, or its focus cleared
    if (!dropped && before->isEnabled() && before->isVisibleTo(window))
        return; // moved on by the user or the program
    Loss loss = lossOf(before);
    if (dropped) {
        settle(loss);
        return;
    }
    // Qt is still moving it on (the new place is yet to hear of it): the lost control's
    // EnabledChange settles it once Qt is done, or, failing that, the next turn of the loop.
    loss.passedTo = now;
    m_pending = loss;
    QMetaObject::invokeMethod(this, &FocusKeeper::settlePending, Qt::QueuedConnection);
}

void FocusKeeper::hidden(QWidget *widget)
{
    // Before Qt passes the focus on: then it stays where this puts it.
    QWidget *window = widget->window();
    QWidget *focus = window->focusWidget();
    if (focus && focus != window && (focus == widget || widget->isAncestorOf(focus)) && window->isVisible())
        settle(lossOf(focus));
}

void FocusKeeper::disabled(QWidget *widget)
{
    if (m_pending && m_pending->lost == widget) {
        settlePending();
        return;
    }
    // Qt found no other place for it in its window (the next stop was in another window).
    QWidget *window = widget->window();
    if (widget != window && window->focusWidget() == widget && window->isVisible())
        settle(lossOf(widget));
}

void FocusKeeper::settlePending()
{
    if (!m_pending)
        return;
    const Loss loss = *m_pending;
    m_pending.reset();
    if (loss.window && loss.window->focusWidget() == loss.passedTo)
        settle(loss);
}

FocusKeeper::Loss FocusKeeper::lossOf(QWidget *lost)
{
    // Counted from the lost control outwards, as it may be half deleted: no longer among its
    // parent's children when that parent is deleting them.
    Loss loss{lost->window(), lost, lost->objectName(), itemKeyOf(lost), {}, {}};
    qsizetype place = 0;
    const QWidget *child = lost;
    for (QWidget *up = lost->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        if (!loss.name.isEmpty())
            place += namedBefore(up, child, loss.name) + (child != lost && child->objectName() == loss.name ? 1 : 0);
        loss.containers.append({up, place});
        child = up;
    }
    return loss;
}

void FocusKeeper::settle(const Loss &loss)
{
    QWidget *window = loss.window;
    if (!window || !window->isVisible())
        return;
    QWidget *place = harmlessPlace(loss);
    // A page has no name of its own for a reader: while it holds the focus it reads as its title.
    if (!place->isWindow() && (place->accessibleName().isEmpty() || place->property(titledByKeeper).toBool())) {
        place->setAccessibleName(place->windowTitle());
        place->setProperty(titledByKeeper, true);
    }
    {
        const QScopedValueRollback moving(m_moving, true);
        place->setFocus(Qt::OtherFocusReason);
    }
    wait(loss, window->focusWidget());
}

void FocusKeeper::wait(const Loss &loss, QWidget *parked)
{
    QWidget *window = loss.window;
    m_waiting.removeIf([window](const Waiting &waiting) { return !waiting.loss.window || waiting.loss.window == window; });
    m_waiting.append({loss, parked});
    lookSoon();
}

void FocusKeeper::lookSoon(int turns)
{
    // Posted, and posted once more from there: the owner's rebuilding runs to its end first, and
    // a layout shows the widgets it was given from the event loop. One look at a time: a page
    // shows many widgets at once.
    if (m_looking && turns == 2)
        return;
    m_looking = true;
    QMetaObject::invokeMethod(
        this,
        [this, turns] {
            if (turns > 1) {
                lookSoon(turns - 1);
                return;
            }
            m_looking = false;
            handOver();
        },
        Qt::QueuedConnection);
}

void FocusKeeper::handOver()
{
    // Each waits for as long as the focus rests where the rule put it: a save's round trip may
    // keep its control disabled for a long while. Nothing polls: shown and enabled widgets call.
    const QList<Waiting> waiting = m_waiting;
    for (const Waiting &each : waiting) {
        QWidget *window = each.loss.window;
        if (!each.parked || !window || window->focusWidget() != each.parked) {
            m_waiting.removeIf([&each](const Waiting &other) { return other.parked == each.parked && other.loss.lost == each.loss.lost; });
            continue;
        }
        if (QWidget *next = replacement(each.loss)) {
            m_waiting.removeIf([window](const Waiting &other) { return other.loss.window == window; });
            next->setFocus(Qt::OtherFocusReason);
        }
    }
}

QWidget *FocusKeeper::page(const Loss &loss)
{
    for (const auto &[container, place] : loss.containers) {
        if (container && isPage(container) && isShownIn(container, loss.window))
            return container;
    }
    return loss.window;
}

QWidget *FocusKeeper::harmlessPlace(const Loss &loss)
{
    QWidget *window = loss.window;
    QWidget *place = page(loss);
    if (isSheet(window)) {
        // Typing in a sheet's field fills in the form the user is in.
        for (QWidget *widget = window->nextInFocusChain(); widget && widget != window; widget = widget->nextInFocusChain()) {
            if (TypedFields::isField(widget) && (place == window || place->isAncestorOf(widget))
                && canHold(widget, window, loss.lost))
                return widget;
        }
        return place;
    }
    for (const auto &[container, at] : loss.containers) {
        if (!container || container == place)
            break;
        if (isRestingArea(container) && canHold(container, window, loss.lost))
            return container;
    }
    return place;
}

QWidget *FocusKeeper::replacement(const Loss &loss)
{
    QWidget *window = loss.window;
    const auto fits = [&loss, window](const QWidget *widget) {
        return canHold(widget, window, nullptr) && itemKeyOf(widget) == loss.key;
    };
    // The control itself, enabled or shown again.
    if (loss.lost && fits(loss.lost))
        return loss.lost;
    if (loss.name.isEmpty())
        return nullptr;
    // Within the nearest container still shown only: a control of the same name further out
    // belongs to something else (another player's button, another list's row).
    for (const auto &[container, place] : loss.containers) {
        // The item's own tile may show another item by now: the search starts at its grid.
        if (!container || !isShownIn(container, window) || (!loss.key.isEmpty() && !itemKeyOf(container).isEmpty()))
            continue;
        QList<QWidget *> candidates = named(container, loss.name);
        candidates.removeIf([&fits](const QWidget *widget) { return !fits(widget); });
        if (candidates.isEmpty())
            return nullptr;
        // An item's control goes to the same item wherever it is now; another by its place.
        return loss.key.isEmpty() ? candidates.at(qMin(place, candidates.size() - 1)) : candidates.first();
    }
    return nullptr;
}
