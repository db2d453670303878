/*
 * Presents one storyboard's JSON as a card and turns its two buttons into signals. The constructor
 * builds the widgets once, and showBoard fills them from m_board, both at first and when setBoard
 * brings a different value. The row holding the buttons is disabled while the store is busy.
 */
#include "ui/projects/StoryboardCard.h"

#include "store/AppStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

StoryboardCard::StoryboardCard(AppStore *store, const JSON &board, QWidget *parent)
    : QWidget(parent), m_store(store), m_board(board)
{
    auto *card = new SurfaceCard(12, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("storyboardTitle"));
    m_title->setFont(Fonts::headline());
    Tones::apply(m_title, Tone::text);
    m_content = new ElidedLabel({}, 5, card);
    m_content->setFont(Fonts::body());
    Tones::apply(m_content, Tone::muted);
    m_badge = new StatusBadge({}, card);
    m_actions = new QWidget(card);
    auto *row = new QHBoxLayout(m_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_play = new ActionButton(QStringLiteral("播放分镜"), {}, false, m_actions);
    m_play->setObjectName(QStringLiteral("playStoryboard"));
    m_open = new SecondaryButton(QStringLiteral("进入制作"), false, m_actions);
    m_open->setObjectName(QStringLiteral("openStoryboard"));
    row->addWidget(m_play);
    row->addWidget(m_open);
    row->addStretch(1);
    // URL and title are read at the moment of the click, so after setBoard the signal carries the
    // current board's values.
    connect(m_play, &QPushButton::clicked, this, [this] {
        emit playRequested(m_board.obj(u"video").text(u"videoUrl"), m_title->text());
    });
    connect(m_open, &QPushButton::clicked, this, [this] { emit openRequested(m_board.id()); });
    card->content()->addWidget(m_title);
    card->content()->addWidget(m_content);
    card->content()->addWidget(m_badge, 0, Qt::AlignLeft);
    card->content()->addWidget(m_actions);
    if (m_store)
        connect(m_store, &AppStore::busyChanged, this, &StoryboardCard::updateEnabled);
    // Needs every widget above, as it writes to the title, content, badge and both buttons.
    showBoard();
}

void StoryboardCard::setBoard(const JSON &board)
{
    // An equal board leaves the widgets untouched, so repeated refreshes with the same data cost
    // no update.
    if (board == m_board)
        return;
    m_board = board;
    showBoard();
}

QString StoryboardCard::title() const
{
    return m_title->text();
}

void StoryboardCard::showBoard()
{
    setObjectName(QStringLiteral("storyboard_") + m_board.id());
    m_title->setText(QStringLiteral("分镜 ") + m_board.text(u"index"));
    m_content->setText(m_board.text(u"content"));
    const JSON video = m_board.obj(u"video");
    m_badge->setValue(video.text(u"status"));
    // The URL decides, not the status: with no address there is nothing to play.
    m_play->setVisible(!video.text(u"videoUrl").isEmpty());
    // Built from the title set above, so the order matters. With "3" as the index text, the names
    // become "进入制作 分镜 3" and "播放分镜 3".
    m_open->setAccessibleName(QStringLiteral("进入制作 ") + m_title->text());
    m_play->setAccessibleName(QStringLiteral("播放") + m_title->text());
    setAccessibleName(m_title->text()); // the card's name in the list of storyboards
    updateEnabled();
}

void StoryboardCard::updateEnabled()
{
    // Disabling the row disables both buttons at once. A store that is null or already destroyed
    // counts as not busy, since the QPointer then reads as null.
    m_actions->setEnabled(!(m_store && m_store->busy()));
}
