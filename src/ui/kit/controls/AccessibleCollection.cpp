#include "ui/kit/controls/AccessibleCollection.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QWindow>

#include <algorithm>

namespace AccessibleCollection {

namespace {

// Kept as a child of the container, so the source lives and dies with it.
class Holder final : public QObject {
public:
    Holder(Source source, QObject *parent) : QObject(parent), m_source(std::move(source)) {}
    const Source &source() const { return m_source; }

private:
    Source m_source;
};

// Looks among the direct children only. Null means the widget is no collection, which the factory,
// isInstalled and the items all go by.
const Holder *holderOf(const QWidget *container)
{
    if (!container)
        return nullptr;
    // Not a meta-object type of its own: findChild would take any child for it.
    for (const QObject *child : container->children()) {
        if (auto *holder = dynamic_cast<const Holder *>(child))
            return holder;
    }
    return nullptr;
}

int columnsOf(const Source &source)
{
    // At least 1 whatever the callback says, because rows and columns are worked out by dividing
    // by this number.
    return source.columns ? qMax(1, source.columns()) : 1;
}

QAccessible::Role itemRole(const Source &source)
{
    // Worked out at each call, so an item turns from list item to cell when a resized grid goes
    // from one column to two.
    return columnsOf(source) > 1 ? QAccessible::Cell : QAccessible::ListItem;
}

QStringList itemActions()
{
    return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()};
}

// Brings the item into view and runs the action on its widget.
bool act(const Source &source, int index, const QString &action)
{
    // An item's widget that the source does not list comes here with index -1 and is turned away.
    if (index < 0 || index >= source.count())
        return false;
    // Revealing is preferred because widgetAt may have nothing for an item that is not built, and
    // such an item can then not be acted on.
    QWidget *widget = source.reveal ? source.reveal(index) : source.widgetAt(index);
    if (!widget)
        return false;
    // The focus moves for a press as well, and before it, so it is already on the item when the
    // click's slots run. An item with nothing to focus is no failure.
    if (QWidget *focus = focusTarget(widget))
        focus->setFocus(Qt::OtherFocusReason);
    if (action == QAccessibleActionInterface::pressAction()) {
        auto *button = qobject_cast<QAbstractButton *>(pressTarget(widget));
        if (!button || !button->isEnabled())
            return false;
        // The click comes last because its slots may delete the widget or replace the source;
        // nothing after it touches either.
        button->click();
    }
    return true;
}

// What a table answers for a cell it does not have (a hole in a partly filled last row, a cell
// past the end or before the start): an invalid cell, so a reader's question about it gets a
// well-formed "nothing here" rather than nothing at all, which the accessibility bus does not
// expect of a table. One per table; it never holds an index of its own.
class MissingCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    explicit MissingCell(QWidget *container) : m_container(container) {}

    bool isValid() const override { return false; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // The container is held weakly, so a cell that outlives it answers null here.
        return m_container ? QAccessible::queryAccessibleInterface(m_container) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the caller gets a bare void pointer, and with two base classes the
        // table-cell part does not start where the object does.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return -1; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 0; }
    int rowExtent() const override { return 0; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<QWidget> m_container;
};

class CollectionAccessible;

// An item whose widget is not built: what the data says, and the way to it.
class VirtualItem final : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleTableCellInterface {
public:
    VirtualItem(QWidget *container, int index) : m_container(container), m_index(index) {}

    const QWidget *container() const { return m_container; }
    int index() const { return m_index; }

    // The item outlives a shrinking collection and merely turns invalid. The one for index 7 is
    // invalid once the count falls to 7, and valid again when it grows back to 8.
    bool isValid() const override
    {
        const Holder *holder = holderOf(m_container);
        return holder && m_index < holder->source().count();
    }
    // With no widget behind it there is no object to name, so indexOfChild recognises these items
    // by their type, container and index instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_container && m_container->window() ? m_container->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_container); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // The name is the one text the source can give without a widget; other kinds of text stay
        // empty. Validity is checked first because source() needs a holder.
        return t == QAccessible::Name && isValid() ? source().name(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The source gives the place in the container's coordinates, while accessibility wants it
        // on the screen.
        const QRect local = source().rect(m_index);
        return QRect(m_container->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return isValid() ? itemRole(source()) : QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.offscreen = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        // The cell interface goes with the role, so in a single column the item is a plain list
        // item with no row or column to ask for.
        if (type == QAccessible::TableCellInterface && role() == QAccessible::Cell)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return isValid() ? itemActions() : QStringList(); }
    void doAction(const QString &action) override
    {
        if (isValid())
            act(source(), m_index, action);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // Items fill the rows from left to right: with 3 columns, index 7 is in column 1 (7 % 3) of
    // row 2 (7 / 3), both counted from 0.
    int columnIndex() const override { return m_index % columnsOf(source()); }
    int rowIndex() const override { return m_index / columnsOf(source()); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Precondition: the container lives and has a holder, which isValid() establishes.
    const Source &source() const { return holderOf(m_container)->source(); }

    QPointer<QWidget> m_container;
    int m_index;
};

// A built item: the widget with its own children, read as an item of the collection.
class ItemAccessible final : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    explicit ItemAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::ListItem) {}

    QAccessible::Role role() const override
    {
        const Holder *holder = holder_();
        return holder ? itemRole(holder->source()) : QAccessible::ListItem;
    }
    QString text(QAccessible::Text t) const override
    {
        // The name comes from the first that has one: the widget's own accessible text, the label
        // of a button, then the source. Other kinds of text are left to the widget.
        QString text = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !text.isEmpty())
            return text;
        // The ampersand marks a button's shortcut letter and is not part of what is read out:
        // "&Open" becomes "Open".
        if (auto *button = qobject_cast<QAbstractButton *>(widget()); button && !button->text().isEmpty())
            return button->text().remove(u'&');
        const Holder *holder = holder_();
        const int at = index();
        return holder && at >= 0 ? holder->source().name(at) : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A row that takes no focus itself is still focusable when something inside it does, since
        // act sends the focus to that same target.
        state.focusable = state.focusable || focusTarget(widget()) != nullptr;
        // A checkable button reads as a selectable item, and its check mark as the selection;
        // isSelected takes its answer from here.
        if (auto *button = qobject_cast<QAbstractButton *>(widget()); button && button->isCheckable()) {
            state.selectable = true;
            state.selected = button->isChecked();
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface && role() == QAccessible::Cell)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        // A widget that is disabled, or that the source does not list at the moment, offers no
        // actions.
        return widget()->isEnabled() && index() >= 0 ? itemActions() : QStringList();
    }
    void doAction(const QString &action) override
    {
        if (const Holder *holder = holder_(); holder && widget()->isEnabled())
            act(holder->source(), index(), action);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // A widget the source does not list has index -1, which counts as 0 here: -1 % 3 would be -1,
    // not a column.
    int columnIndex() const override { return qMax(0, index()) % columns(); }
    int rowIndex() const override { return qMax(0, index()) / columns(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // The holder is looked for on the parent alone, so an item has to be a direct child of the
    // container.
    const Holder *holder_() const { return holderOf(widget()->parentWidget()); }
    int index() const
    {
        // Asked of the source at each call rather than kept, because items added, removed or
        // hidden before this one shift its place.
        const Holder *holder = holder_();
        return holder ? holder->source().indexOf(widget()) : -1;
    }
    int columns() const
    {
        const Holder *holder = holder_();
        return holder ? columnsOf(holder->source()) : 1;
    }
};

class CollectionAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CollectionAccessible(QWidget *container) : QAccessibleWidget(container, QAccessible::List) {}

    ~CollectionAccessible() override
    {
        // The virtual items and the missing cell have no QObject whose end would make Qt drop
        // them, so they have to be taken out of Qt's table by id here.
        for (QAccessible::Id id : std::as_const(m_virtual))
            QAccessible::deleteAccessibleInterface(id);
        if (m_missing)
            QAccessible::deleteAccessibleInterface(m_missing);
    }

    QAccessible::Role role() const override { return columnCount() > 1 ? QAccessible::Table : QAccessible::List; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false; // the items take the focus
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface && role() == QAccessible::Table)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return source().count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A built widget wins, even where a virtual item was handed out for the same index
        // earlier. That item stays in the table and is used again if the widget goes.
        if (QWidget *widget = source().widgetAt(index))
            return QAccessible::queryAccessibleInterface(widget);
        // An index with no entry yields 0, which is no valid id, so the lookup also tells whether
        // an item was made.
        if (const QAccessible::Id id = m_virtual.value(index))
            return QAccessible::accessibleInterface(id);
        auto *item = new VirtualItem(widget(), index);
        // Registering hands the item to Qt and gives it an id. Keeping the id makes repeated
        // questions about an index meet the same object instead of a new one each time.
        m_virtual.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // Virtual items are tried first, as they have no object for the widget branch below to
        // look at. One from another container, or past the present count, is no child of this one.
        if (auto *item = dynamic_cast<const VirtualItem *>(child))
            return item->container() == widget() && item->index() < childCount() ? item->index() : -1;
        auto *childWidget = qobject_cast<const QWidget *>(child->object());
        return childWidget && childWidget->parentWidget() == widget() ? source().indexOf(childWidget) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        QWidget *hit = widget()->childAt(local);
        // The hit is the innermost widget, perhaps a label inside a row, so climb to the direct
        // child that stands for the item.
        while (hit && hit->parentWidget() != widget())
            hit = hit->parentWidget();
        // A direct child that is not in the source, such as a heading, is not reported as an item.
        return hit && source().indexOf(hit) >= 0 ? QAccessible::queryAccessibleInterface(hit) : nullptr;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    // Never null: the bus asks a cell's table-cell interface of whatever this answers, for any row
    // and column a reader sends, without looking.
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const int columns = columnCount();
        // The column needs its own check: in a table of 3 columns, row 0 and column 3 would
        // otherwise come out as index 3, the first cell of row 1.
        const bool inside = row >= 0 && column >= 0 && column < columns && row < rowCount();
        // With 7 items in 3 columns, row 2 and column 0 is index 6, the last item; column 1 of
        // that row is index 7, which child() turns away, so the missing cell answers.
        QAccessibleInterface *cell = inside ? child(row * columns + column) : nullptr;
        return cell && cell->tableCellInterface() ? cell : missingCell();
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return columnsOf(source()); }
    // Rounds up so a partly filled last row counts: 7 items in 3 columns make (7 + 2) / 3 = 3
    // rows, and no items make 2 / 3 = 0.
    int rowCount() const override { return (childCount() + columnCount() - 1) / columnCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // There is nothing to refresh on a reset: virtual items hold just an index and read the source
    // at each question.
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    const Source &source() const { return holderOf(widget())->source(); }
    QAccessibleInterface *missingCell() const
    {
        // Made at the first question about an absent cell and shared by all later ones; 0 stands
        // for not made yet.
        if (!m_missing)
            m_missing = QAccessible::registerAccessibleInterface(new MissingCell(widget()));
        return QAccessible::accessibleInterface(m_missing);
    }

    mutable QHash<int, QAccessible::Id> m_virtual; // one light item per index, made when asked
    mutable QAccessible::Id m_missing = 0;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Checked before the parent, so a collection that is itself an item of another one is read as
    // a collection.
    if (holderOf(widget))
        return new CollectionAccessible(widget);
    // A window, such as a dialog, can have the container as its parent without being shown inside
    // it, so it is no item.
    if (const Holder *holder = widget->isWindow() ? nullptr : holderOf(widget->parentWidget())) {
        // Without an isItem callback every direct child widget counts as an item.
        if (!holder->source().isItem || holder->source().isItem(widget))
            return new ItemAccessible(widget);
    }
    // Null passes the object on to the next factory, so widgets outside collections keep their
    // usual interfaces.
    return nullptr;
}

void dropInterface(QObject *object)
{
    // An interface made before the collection was installed is kept by Qt: drop it, so the
    // next request makes ours.
    if (QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

QScrollArea *scrollAreaOf(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        // An area counts only when the widget lies within its scrolled content, which is what
        // ensureWidgetVisible can bring into view; otherwise the search goes on outwards.
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    }
    return nullptr;
}

} // namespace

// The source must have count, widgetAt, indexOf, name and rect, which are called without a check.
// columns, reveal and isItem may be left empty.
void install(QWidget *container, Source source)
{
    // Qt asks the factories installed last first, so this one comes before the widgets' own.
    [[maybe_unused]] static const bool registered = (QAccessible::installFactory(factory), true);
    // The old holder has to go first: holderOf returns the first one it meets among the children,
    // so a leftover would hide the new source.
    if (const Holder *old = holderOf(container))
        delete old;
    // The holder has to be in place before the interfaces are dropped, because the factory goes by
    // it whenever an interface is made, even one made during the dropping.
    new Holder(std::move(source), container);
    dropInterface(container);
    for (QWidget *child : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        dropInterface(child);
}

bool isInstalled(const QWidget *container)
{
    return holderOf(container) != nullptr;
}

// Each callback asks for the list anew, so widgets may come and go without another install. The
// price is that each question builds the list once, so the list function should be cheap.
Source forWidgets(QWidget *container, std::function<QList<QWidget *>()> widgets, std::function<int()> columns)
{
    Source source;
    source.count = [widgets] { return int(widgets().size()); };
    source.columns = columns ? std::move(columns) : [] { return 1; };
    // value() gives null for an index outside the list, and the name, place and reveal callbacks
    // below rely on the same.
    source.widgetAt = [widgets](int index) { return widgets().value(index); };
    source.indexOf = [widgets](const QWidget *widget) {
        return int(widgets().indexOf(const_cast<QWidget *>(widget)));
    };
    source.name = [widgets](int index) {
        QWidget *widget = widgets().value(index);
        return widget ? widget->accessibleName() : QString();
    };
    source.rect = [widgets](int index) {
        QWidget *widget = widgets().value(index);
        return widget ? widget->geometry() : QRect();
    };
    // The container is held weakly, and a callback that runs after it has gone reveals nothing.
    source.reveal = [widgets, container = QPointer<QWidget>(container)](int index) -> QWidget * {
        QWidget *widget = widgets().value(index);
        if (!widget || !container)
            return nullptr;
        if (QScrollArea *area = scrollAreaOf(widget))
            area->ensureWidgetVisible(widget, 0, 0);
        return widget;
    };
    return source;
}

QList<QWidget *> layoutWidgets(const QLayout *layout, int first)
{
    QList<QWidget *> widgets;
    // A null layout gives an empty list, and a negative start counts from 0.
    for (int i = qMax(0, first); layout && i < layout->count(); ++i) {
        // Spacers and nested layouts have no widget and are passed over. Asking for hidden rather
        // than not visible keeps the items of a window not shown yet. Passed-over entries take no
        // index: with the second of three widgets hidden, the third has index 1.
        if (QWidget *widget = layout->itemAt(i)->widget(); widget && !widget->isHidden())
            widgets.append(widget);
    }
    return widgets;
}

void installOnLayout(QLayout *layout, int first, std::function<int()> columns)
{
    // The layout must already be set on a widget, as that widget becomes the container.
    QWidget *container = layout->parentWidget();
    // The layout goes with its widget, before anything could ask the collection.
    auto widgets = [layout = QPointer<QLayout>(layout), first] { return layoutWidgets(layout, first); };
    Source source = forWidgets(container, widgets, std::move(columns));
    // What sits before the items is there already; every widget added later is an item, also
    // while it is being made, before the layout holds it.
    QList<QPointer<QWidget>> before;
    for (int i = 0; i < qMin(first, layout->count()); ++i) {
        // Held weakly, so a later widget that happens to get a deleted one's address is not
        // mistaken for it.
        if (QWidget *widget = layout->itemAt(i)->widget())
            before.append(widget);
    }
    source.isItem = [before](const QWidget *child) {
        return std::none_of(before.cbegin(), before.cend(), [child](const QPointer<QWidget> &w) { return w == child; });
    };
    install(container, std::move(source));
}

void changed(QWidget *container)
{
    // With no assistive technology listening there is nobody to tell, so frequent callers pay next
    // to nothing.
    if (!QAccessible::isActive() || !holderOf(container))
        return;
    QAccessibleTableModelChangeEvent event(container, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void chainFocus(const QList<QWidget *> &widgets)
{
    // The pairs go front to back because each call moves the second widget to just behind the
    // first: for A, B, C it places B after A, then C after B. Fewer than two widgets change
    // nothing.
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets.at(i - 1), widgets.at(i));
}

QWidget *pressTarget(QWidget *item)
{
    if (!item || qobject_cast<QAbstractButton *>(item))
        return item;
    for (QAbstractButton *button : item->findChildren<QAbstractButton *>()) {
        // Visible relative to the item, so a button still counts while the item's window or page
        // is hidden. A disabled button may be the one found; act then refuses the press.
        if (button->isVisibleTo(item))
            return button;
    }
    return nullptr;
}

QWidget *focusTarget(QWidget *item)
{
    if (!item)
        return nullptr;
    // Tests the tab bit alone: StrongFocus and WheelFocus contain it, while a widget that takes
    // focus by click only is passed over in favour of what it holds.
    if (item->focusPolicy() & Qt::TabFocus)
        return item;
    for (QWidget *child : item->findChildren<QWidget *>()) {
        // A child must also be enabled and not hidden within the item, or setting the focus there
        // would not put it anywhere a user can work.
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(item) && child->isEnabled())
            return child;
    }
    return nullptr;
}

} // namespace AccessibleCollection
