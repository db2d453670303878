/*
 * Shows the stored conversations as a scrolling column of rows, with a button below that asks the
 * store for more. The sheet holds no copy of the list: the store's change signals lead to
 * `render`, which drops the old rows and builds new ones from what the store holds then. A row's
 * press tells the store which conversation to open and accepts the sheet. The `locked` callback is
 * asked again on each render, so rows and button follow it only when one of those signals arrives.
 */
#include "ui/inspiration/InspirationHistorySheet.h"

#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

InspirationHistorySheet::InspirationHistorySheet(InspirationStore *state, std::function<bool()> locked, QWidget *parent)
    : SheetDialog(parent), m_state(state), m_locked(std::move(locked)), m_list(new QVBoxLayout),
      m_more(new QPushButton(QStringLiteral("加载更多")))
{
    setObjectName(QStringLiteral("historySheet"));
    setNavigationTitle(QStringLiteral("历史创作"));
    addCancelButton(QStringLiteral("关闭"));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setProperty("kitTransparent", true);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 8, 20, 20);
    m_list->setSpacing(8);
    layout->addLayout(m_list);
    // The button's parent doubles as the parent of the rows and the empty state: `render` reads it
    // through `m_more->parentWidget()`, so the button has to be in `content` before the first
    // render.
    m_more->setParent(content);
    m_more->setObjectName(QStringLiteral("moreConversations"));
    m_more->setFlat(true);
    Tones::apply(m_more, Tone::green);
    connect(m_more, &QPushButton::clicked, this, [this] { m_state->more(false); });
    layout->addWidget(m_more, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll);
    for (auto signal : {&InspirationStore::conversationsChanged, &InspirationStore::hasMoreConversationsChanged,
                        &InspirationStore::busyChanged, &InspirationStore::loadingChanged})
        connect(m_state, signal, this, &InspirationHistorySheet::render);
    render();
}

void InspirationHistorySheet::render()
{
    // A row's own press may have led here through the store: rows go later.
    for (QPushButton *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    // An empty callback counts as not locked; calling an empty std::function would throw.
    const bool locked = m_locked && m_locked();
    const QList<JSON> conversations = m_state->conversations();
    if (conversations.isEmpty()) {
        m_empty = new EmptyState(QStringLiteral("还没有创作记录"), QStringLiteral("开始一次创作后，会自动保存在这里"),
                                 QStringLiteral("folder"), m_more->parentWidget());
        m_list->addWidget(m_empty);
    }
    QPushButton *currentRow = nullptr; // the conversation open on the screen
    for (const JSON &conversation : conversations) {
        const QString title = conversation.text(u"title").isEmpty() ? QStringLiteral("未命名创作") : conversation.text(u"title");
        auto *row = new QPushButton(m_more->parentWidget());
        row->setObjectName(QStringLiteral("conversationRow"));
        row->setAccessibleName(title);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(64);
        row->setProperty("kitButton", QStringLiteral("row")); // the kit's list-row look
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(12);
        layout->addWidget(new SymbolLabel(QStringLiteral("bubble.left"), Brand::muted, 18, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *name = new QLabel(title, row);
        name->setWordWrap(true);
        Tones::apply(name, Tone::text);
        // Takes at most the first ten characters: an ISO text such as 2024-05-01T08:30:00 shows as
        // 2024-05-01, and a shorter or empty one shows whole.
        auto *date = new QLabel(conversation.text(u"updatedAt").left(10), row);
        date->setFont(Fonts::caption2());
        Tones::apply(date, Tone::muted);
        texts->addWidget(name);
        texts->addWidget(date);
        layout->addLayout(texts, 1);
        layout->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), Brand::muted, 12, row));
        row->setEnabled(!locked);
        // Copied into the handler, because `open` can lead to a render that replaces this row
        // before the handler ends.
        const QString id = conversation.id();
        connect(row, &QPushButton::clicked, this, [this, id] {
            m_state->open(id);
            accept();
        });
        m_list->addWidget(row);
        m_rows.append(row);
        // With no conversation open the store's id may be empty; the check keeps a row without an
        // id from matching it.
        if (!id.isEmpty() && id == m_state->conversationID())
            currentRow = row;
    }
    m_more->setVisible(m_state->hasMoreConversations());
    m_more->setEnabled(!locked);
    // `value(0)` gives null on an empty list, where indexing would be out of range, so the call
    // gets the open conversation's row, else the first row, else null.
    rowsArrived(currentRow ? currentRow : m_rows.value(0));
}
