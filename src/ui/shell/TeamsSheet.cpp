/*
 * The store owns the list of teams, and this sheet only mirrors it. A store signal leads to
 * rebuild, which throws away the rows and makes new ones from the store's current teams; a click
 * on a row goes back to the store and changes nothing here directly. Reloading runs as a coroutine
 * that can outlast the sheet, so it works through guarded pointers and touches the sheet only for
 * the loading state. What the shared list cell shows follows from two facts, whether the store has
 * teams and whether a reload is running.
 */
#include "ui/shell/TeamsSheet.h"

#include "store/AppStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/sheets/NativeForm.h"
#include "ui/kit/sheets/SheetHeader.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int barMargin = 16;
constexpr int rowPadding = 6;

// A label that sits on a row button. Mouse events pass through it so that the button beneath gets
// the click, and plain text format keeps markup typed into a name or description from being
// rendered.
QLabel *rowLabel(const QString &text, const QFont &font, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The field keys are the names under which openCreateForm reads the submitted values, so both
// places must change together.
NativeForm createForm(std::function<void(JSON)> submit)
{
    NativeForm form;
    form.title = QStringLiteral("创建工作空间");
    form.confirmLabel = QStringLiteral("保存");
    FormField name;
    name.key = QStringLiteral("name");
    name.label = QStringLiteral("空间名称");
    name.required = true;
    FormField description;
    description.key = QStringLiteral("description");
    description.label = QStringLiteral("空间简介");
    form.fields = {name, description};
    form.submit = std::move(submit);
    return form;
}

} // namespace

// The store must not be null: its signals are connected here and rebuild reads it before the
// constructor returns.
TeamsSheet::TeamsSheet(AppStore *store, QWidget *parent) : SheetDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("teamsSheet"));
    setWindowTitle(QStringLiteral("工作空间"));
    auto *header = new SheetHeader(QStringLiteral("工作空间"), [this] { reject(); }, this);

    // The list, its placeholder and the loading indicator share one cell.
    auto *listArea = new QWidget(this);
    auto *grid = new QGridLayout(listArea);
    grid->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(listArea);
    m_scroll->setObjectName(QStringLiteral("teamsList"));
    m_scroll->setProperty("kitTransparent", true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(barMargin, 8, barMargin, 8);
    m_list->setSpacing(2);
    // The stretch stays last because rebuild inserts rows from index 0, ahead of it; it takes up
    // the spare height and keeps a short list at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(content);
    m_empty = new EmptyState(QStringLiteral("暂无工作空间"), QStringLiteral("创建一个工作空间开始创作"),
                             QStringLiteral("folder"), listArea);
    m_empty->setObjectName(QStringLiteral("teamsEmpty"));
    m_spinner = new QProgressBar(listArea);
    m_spinner->setObjectName(QStringLiteral("teamsLoading"));
    // An empty range makes the bar run as a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setProperty("kitBar", QStringLiteral("accent"));
    m_spinner->setFixedSize(120, 6);
    m_spinner->hide();
    grid->addWidget(m_scroll, 0, 0);
    grid->addWidget(m_empty, 0, 0);
    grid->addWidget(m_spinner, 0, 0, Qt::AlignCenter);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setProperty("kitDivider", true);
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(barMargin, barMargin, barMargin, barMargin);
    m_refresh = new SecondaryButton(QStringLiteral("刷新"), false, bar);
    m_refresh->setAutoDefault(false);
    m_refresh->setObjectName(QStringLiteral("refreshTeamsButton"));
    connect(m_refresh, &QPushButton::clicked, this, &TeamsSheet::reload);
    m_create = new ActionButton(QStringLiteral("创建工作空间"), QStringLiteral("plus"), false, bar);
    m_create->setObjectName(QStringLiteral("createTeamButton"));
    connect(m_create, &QPushButton::clicked, this, &TeamsSheet::openCreateForm);
    barLayout->addWidget(m_refresh);
    barLayout->addStretch(1);
    barLayout->addWidget(m_create);

    body()->addWidget(header);
    body()->addWidget(listArea, 1);
    body()->addWidget(m_divider);
    body()->addWidget(bar);

    // Rows are replaced after the store's step: choosing a row is what changes the selection.
    connect(store, &AppStore::teamsChanged, this, &TeamsSheet::rebuild, Qt::QueuedConnection);
    connect(store, &AppStore::teamChanged, this, &TeamsSheet::rebuild, Qt::QueuedConnection);
    // Delivered directly, unlike the two above, because it only enables or disables widgets and
    // deletes no row.
    connect(store, &AppStore::busyChanged, this, &TeamsSheet::updateBusy);
    SymbolBinding::bind(m_refresh, {QStringLiteral("arrow.clockwise"), Brand::text, 14, Brand::muted});
    // Shows the teams the store already holds, without waiting for the first reload.
    rebuild();
}

void TeamsSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    // A widget can receive several show events in its life; the flag limits the automatic reload
    // to the first one.
    if (m_reloadedOnShow)
        return;
    m_reloadedOnShow = true;
    reload();
}

void TeamsSheet::reload()
{
    // The returned task is dropped on purpose: the coroutine starts at once and carries on without
    // it.
    runReload(QPointer<AppStore>(m_store), QPointer<TeamsSheet>(this));
}

// Static, with both pointers passed by value, so the coroutine frame holds its own guards and
// never relies on this. Either object may be destroyed during the wait, which is why both are
// tested again after it.
QCoro::Task<void> TeamsSheet::runReload(QPointer<AppStore> store, QPointer<TeamsSheet> sheet)
{
    if (!store)
        co_return;
    if (sheet)
        sheet->setLoading(true);
    // Taken before the wait, so a failure is reported with the session the request began in, even
    // if the session has changed by the time it ends.
    const Staleness asked = store->sessionStaleness();
    std::exception_ptr failed;
    try {
        co_await store->reloadTeams();
    } catch (...) {
        // Holding the exception lets the code below run after failure too, so the loading state is
        // cleared in both cases.
        failed = std::current_exception();
    }
    if (failed && store)
        store->handle(failed, asked.session);
    if (sheet)
        sheet->setLoading(false);
}

void TeamsSheet::setLoading(bool loading)
{
    m_loading = loading;
    m_spinner->setVisible(loading);
    updatePlaceholder();
}

// Skips rows that have already been destroyed, so the result can be shorter than m_rows but holds
// no null pointers.
QList<QPushButton *> TeamsSheet::teamRows() const
{
    QList<QPushButton *> rows;
    for (const QPointer<QPushButton> &row : m_rows)
        if (row)
            rows.append(row);
    return rows;
}

void TeamsSheet::rebuild()
{
    for (const QPointer<QPushButton> &row : std::as_const(m_rows)) {
        if (!row)
            continue;
        // Deletion waits for the event loop, so the old row is still in the layout while the new
        // ones go in. Hiding it first takes it out of the layout's space and off the screen at
        // once.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    QWidget *content = m_scroll->widget();
    const QString current = m_store->team() ? m_store->team()->id() : QString();
    int index = 0;
    QPushButton *currentRow = nullptr;
    for (const JSON &entry : m_store->teams()) {
        QPushButton *row = makeRow(entry, entry.id() == current, content);
        m_list->insertWidget(index++, row);
        m_rows.append(row);
        // With no current team the id is empty, and the test for that keeps currentRow null.
        if (!current.isEmpty() && entry.id() == current)
            currentRow = row;
    }
    // New buttons start out enabled, so the busy state has to be applied to them again.
    updateBusy();
    updatePlaceholder();
    // Passes on the current team's row, or else the first row; value(0) yields null when the list
    // is empty.
    rowsArrived(currentRow ? currentRow : teamRows().value(0));
}

QPushButton *TeamsSheet::makeRow(const JSON &entry, bool current, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setProperty("kitButton", QStringLiteral("row"));
    row->setObjectName(QStringLiteral("teamRow"));
    row->setProperty("teamID", entry.id());
    row->setProperty("current", current);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, since child labels show the name, so assistive technology
    // needs it set here.
    row->setAccessibleName(entry.text(u"name"));

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->setContentsMargins(0, 0, 0, 0);
    QLabel *name = rowLabel(entry.text(u"name"), Fonts::body(), QStringLiteral("teamName"), row);
    Tones::apply(name, Tone::text);
    text->addWidget(name);
    const QString description = entry.text(u"description");
    if (!description.isEmpty()) {
        QLabel *detail = rowLabel(description, Fonts::caption(), QStringLiteral("teamDescription"), row);
        Tones::apply(detail, Tone::muted);
        detail->setWordWrap(true);
        // At most two lines.
        detail->setMaximumHeight(QFontMetrics(detail->font()).lineSpacing() * 2);
        // Ignoring the width hint lets a long description wrap within the space the row has
        // instead of demanding a wider row.
        detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(detail);
    }

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, rowPadding, 8, rowPadding);
    layout->addLayout(text, 1);
    if (current) {
        auto *check = new QLabel(row);
        check->setObjectName(QStringLiteral("teamCheckmark"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        SymbolBinding::bind(check, {QStringLiteral("checkmark"), Brand::green, 16});
        layout->addWidget(check, 0, Qt::AlignVCenter);
    } else {
        QLabel *enter = rowLabel(QStringLiteral("进入空间"), Fonts::caption(), QStringLiteral("teamEnter"), row);
        Tones::apply(enter, Tone::green);
        layout->addWidget(enter, 0, Qt::AlignVCenter);
    }
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it. Without this minimum the row could be too low for its labels.
    row->setMinimumHeight(layout->sizeHint().height());

    const QPointer<AppStore> store(m_store);
    // The entry is captured by value, so the click selects the team this row was built from even
    // if the store's list has changed since.
    connect(row, &QPushButton::clicked, this, [store, entry] {
        // Ignored while busy; applying closes the sheet.
        if (store)
            store->selectTeam(entry);
    });
    return row;
}

// Locks the rows and the create button while the store is busy; the refresh button is left as it
// is.
void TeamsSheet::updateBusy()
{
    const bool busy = m_store->busy();
    for (const QPointer<QPushButton> &row : std::as_const(m_rows))
        if (row)
            row->setEnabled(!busy);
    m_create->setEnabled(!busy);
}

// With no teams, a running reload leaves only the spinner visible and an idle sheet shows the
// placeholder. With teams the list stays visible, and during a reload the spinner lies over it.
void TeamsSheet::updatePlaceholder()
{
    const bool empty = m_store->teams().isEmpty();
    m_empty->setVisible(empty && !m_loading);
    m_scroll->setVisible(!empty);
}

void TeamsSheet::openCreateForm()
{
    // One form at a time. The form deletes itself on closing, which resets this guarded pointer
    // and allows the next one.
    if (m_form)
        return;
    const QPointer<AppStore> store(m_store);
    auto *form = new FormSheet(createForm([store](JSON values) {
                                   // Sent as typed; the store refuses a blank name.
                                   if (store)
                                       store->createTeam(values.text(u"name"), values.text(u"description"));
                               }),
                               this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_form = form;
    // Returns at once, so the values arrive later through the submit callback rather than as a
    // result here.
    form->open();
}
