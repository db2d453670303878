/*
 * Shows one agent run as a card: status, prompt, plan, progress, result, a question or
 * confirmation, and the generated artifacts. The constructor builds the fixed widgets once, and
 * each setRun() then fills, shows or hides them from the run's JSON. Plan rows are rebuilt only
 * when their texts change, and artifact cards are reused by id. Clicks do not alter the card; they
 * are emitted as action names, and the card changes with the next setRun(). The text getters read
 * back what is currently displayed.
 */
#include "ui/inspiration/AgentTurnCard.h"

#include "core/rules/Inspiration.h"
#include "ui/inspiration/InspirationRecordCard.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Wrapping label whose text can be selected with the mouse, for content the user may want to copy.
QLabel *label(Tone tone, const QFont &font, QWidget *parent)
{
    auto *result = new QLabel(parent);
    result->setWordWrap(true);
    result->setFont(font);
    Tones::apply(result, tone);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return result;
}

} // namespace

// Members are initialised in the order of their declaration, not of this list. m_card must
// therefore be declared before the widgets that take it as parent, m_pending before its labels and
// m_confirmRow, and m_confirmRow before its two buttons.
AgentTurnCard::AgentTurnCard(ImageLoader *images, QWidget *parent)
    : QWidget(parent), m_images(images), m_card(new SurfaceCard(12, this)), m_status(new QLabel(m_card)),
      m_prompt(new ElidedLabel(QString(), 4, m_card)), m_plan(new QVBoxLayout), m_activity(new QProgressBar(m_card)),
      m_summary(label(Tone::text, Fonts::body(), m_card)), m_error(new ErrorText(QString(), m_card)),
      m_pending(new QWidget(m_card)), m_pendingTitle(label(Tone::text, Fonts::headline(), m_pending)),
      m_pendingDetail(label(Tone::muted, Fonts::caption(), m_pending)), m_confirmRow(new QWidget(m_pending)),
      m_decline(new SecondaryButton(QStringLiteral("取消生成"), false, m_confirmRow)),
      m_confirm(new ActionButton(QStringLiteral("确认生成"), QString(), false, m_confirmRow)),
      m_stop(new QPushButton(QStringLiteral("停止任务"), m_card)), m_artifactColumn(new QVBoxLayout)
{
    setObjectName(QStringLiteral("agentTurn"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    auto *content = m_card->content();

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Agent"), m_card);
    title->setFont(Fonts::headline());
    Tones::apply(title, Tone::text);
    m_status->setFont(Fonts::caption());
    Tones::apply(m_status, Tone::green);
    header->addWidget(title, 1);
    header->addWidget(m_status);
    content->addLayout(header);

    Tones::apply(m_prompt, Tone::muted);
    content->addWidget(m_prompt);
    m_plan->setSpacing(6);
    // The layout was created without a parent; adding it here gives it an owner. The same holds
    // for the artifact column below.
    content->addLayout(m_plan);

    // A range of 0 to 0 turns the bar into a busy indicator, as a run reports no percentage here.
    m_activity->setRange(0, 0);
    m_activity->setTextVisible(false);
    m_activity->setMaximumHeight(6);
    m_activity->setObjectName(QStringLiteral("agentActivity"));
    content->addWidget(m_activity);
    m_summary->setObjectName(QStringLiteral("agentSummary"));
    content->addWidget(m_summary);
    content->addWidget(m_error);

    m_pending->setObjectName(QStringLiteral("pendingAction"));
    auto *pending = new QVBoxLayout(m_pending);
    pending->setContentsMargins(0, 0, 0, 0);
    pending->setSpacing(6);
    pending->addWidget(m_pendingTitle);
    pending->addWidget(m_pendingDetail);
    auto *buttons = new QHBoxLayout(m_confirmRow);
    buttons->setContentsMargins(0, 4, 0, 0);
    m_decline->setObjectName(QStringLiteral("declineGeneration"));
    m_confirm->setObjectName(QStringLiteral("confirmGeneration"));
    buttons->addWidget(m_decline);
    buttons->addWidget(m_confirm);
    buttons->addStretch(1);
    pending->addWidget(m_confirmRow);
    content->addWidget(m_pending);
    // The three buttons share one signal and differ by its text: "decline", "confirm" and, for
    // stopping, "cancel". Receivers compare these strings, so they must change together.
    connect(m_decline, &QPushButton::clicked, this, [this] { emit action(QStringLiteral("decline")); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { emit action(QStringLiteral("confirm")); });

    m_stop->setObjectName(QStringLiteral("stopAgent"));
    m_stop->setFlat(true);
    m_stop->setCursor(Qt::PointingHandCursor);
    m_stop->setFont(Fonts::subheadline());
    Tones::apply(m_stop, Tone::danger);
    m_stop->setProperty("kitButton", QStringLiteral("link")); // a text action: the kit's link look
    content->addWidget(m_stop, 0, Qt::AlignLeft);
    connect(m_stop, &QPushButton::clicked, this, [this] { emit action(QStringLiteral("cancel")); });

    m_artifactColumn->setSpacing(12);
    content->addLayout(m_artifactColumn);
}

// Everything shown is derived from the given run, so a part missing from it is emptied or hidden
// instead of keeping the text of the previous run. `busy` only disables the buttons; it hides
// nothing.
void AgentTurnCard::setRun(const JSON &run, bool busy)
{
    m_run = run;
    const QString status = run.text(u"status");
    m_status->setText(Inspiration::statusLabel(status));
    m_prompt->setText(run.text(u"prompt"));
    updatePlan(run.obj(u"taskPlan").rows(u"items"));
    // The bar runs only while the agent itself has work. In "waiting_user" it is hidden, because
    // the next step is the user's.
    m_activity->setVisible(status == u"queued" || status == u"running" || status == u"waiting_tool");
    const QString summary = run.obj(u"finalOutput").text(u"summary");
    m_summary->setText(summary);
    m_summary->setVisible(!summary.isEmpty());
    const QString error = run.text(u"error");
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    updatePending(run, busy);
    // Follows isActive() and not the bar's list of statuses, so the two are decided separately.
    m_stop->setVisible(Inspiration::isActive(status));
    m_stop->setEnabled(!busy);
    updateArtifacts(run.rows(u"artifacts"));
}

// The texts, mark included, serve both as the value planTexts() returns and as the key for
// detecting changes. When "○ Draft" becomes "✓ Draft" the lists differ and all rows are rebuilt.
void AgentTurnCard::updatePlan(const QList<JSON> &items)
{
    QStringList texts;
    for (const JSON &item : items)
        texts.append((item.text(u"status") == u"completed" ? QStringLiteral("✓ ") : QStringLiteral("○ "))
                     + item.text(u"step"));
    // An unchanged plan keeps its widgets, so repeated updates neither flicker nor drop a text
    // selection.
    if (texts == m_planTexts)
        return;
    m_planTexts = texts;
    for (QWidget *row : std::as_const(m_planRows)) {
        // deleteLater() takes effect only once control is back in the event loop. Hiding the row
        // first keeps it from showing next to its replacement until then.
        row->hide();
        row->deleteLater();
    }
    m_planRows.clear();
    for (const JSON &item : items) {
        const bool done = item.text(u"status") == u"completed";
        auto *row = new QWidget(m_card);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto *symbol = new SymbolLabel(done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                       done ? Brand::green : Brand::muted, 14, row);
        auto *step = label(Tone::text, Fonts::footnote(), row);
        step->setText(item.text(u"step"));
        layout->addWidget(symbol, 0, Qt::AlignTop);
        layout->addWidget(step, 1);
        m_plan->addWidget(row);
        m_planRows.append(row);
    }
}

// Shows the pending block only while the run waits for the user and the action is one of two known
// types. Any other status or type hides it, even if the run still carries a pending action.
void AgentTurnCard::updatePending(const JSON &run, bool busy)
{
    const JSON pendingAction = run.obj(u"pendingAction");
    const QString type = pendingAction.text(u"type");
    const JSON payload = pendingAction.obj(u"payload");
    const bool waiting = run.text(u"status") == u"waiting_user";
    m_decline->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
    // A question is answered in the input field, so the confirm and decline buttons are hidden. An
    // empty question falls back to a general request for more detail.
    if (waiting && type == u"user_question") {
        const QString question = payload.text(u"question");
        m_pendingTitle->setText(question.isEmpty() ? QStringLiteral("请补充创作要求") : question);
        m_pendingDetail->setText(QStringLiteral("在下方输入框回复后继续"));
        Tones::apply(m_pendingDetail, Tone::muted);
        m_pendingDetail->setFont(Fonts::caption());
        m_confirmRow->hide();
        m_pending->show();
    } else if (waiting && type == u"video_confirmation") {
        // Model "M" with 30 points reads "M · 30 积分"; without points the number is replaced by
        // "待确认".
        const QString points = payload.text(u"payablePoints");
        m_pendingTitle->setText(QStringLiteral("视频生成确认"));
        m_pendingDetail->setText(payload.text(u"modelName") + QStringLiteral(" · ")
                                 + (points.isEmpty() ? QStringLiteral("待确认") : points) + QStringLiteral(" 积分"));
        // Both branches use the same detail label, so each sets tone and font itself; otherwise
        // the look of the previous action would remain.
        Tones::apply(m_pendingDetail, Tone::green);
        m_pendingDetail->setFont(Fonts::body());
        m_confirmRow->show();
        m_pending->show();
    } else {
        m_pending->hide();
    }
}

// Matches the rows against the existing cards. With cards A and B and rows B and C, B is reused, C
// is created, A is removed, and the column ends as B, C. An empty list removes every card.
void AgentTurnCard::updateArtifacts(const QList<JSON> &rows)
{
    // Cards are kept by id so a download or an expanded prompt survives the next poll.
    QHash<QString, InspirationRecordCard *> byID;
    for (InspirationRecordCard *card : std::as_const(m_artifacts))
        byID.insert(card->record().id(), card);
    QList<InspirationRecordCard *> next;
    for (const JSON &row : rows) {
        // Taking the card out of the map leaves in it just the cards no row asked for, which are
        // removed below.
        InspirationRecordCard *card = byID.take(row.id());
        if (!card) {
            card = new InspirationRecordCard(m_images, m_card);
            // Connected only on creation: a reused card still has its connections, and a second
            // pair would emit each signal twice.
            connect(card, &InspirationRecordCard::preview, this, &AgentTurnCard::preview);
            connect(card, &InspirationRecordCard::reuse, this, &AgentTurnCard::reuse);
        }
        // Runs for reused cards too, so a record that changed under the same id is updated in
        // place.
        card->setRecord(row);
        next.append(card);
    }
    for (InspirationRecordCard *gone : std::as_const(byID)) {
        gone->hide();
        gone->deleteLater();
    }
    for (int index = 0; index < next.size(); ++index) {
        // Taking a widget out of the layout does not delete it, and does nothing for a new card.
        // As positions before `index` are already settled, inserting there puts the cards in row
        // order, ahead of removed ones still awaiting deletion.
        m_artifactColumn->removeWidget(next[index]);
        m_artifactColumn->insertWidget(index, next[index]);
    }
    m_artifacts = next;
}

QString AgentTurnCard::statusText() const { return m_status->text(); }
QString AgentTurnCard::promptText() const { return m_prompt->text(); }
QStringList AgentTurnCard::planTexts() const { return m_planTexts; }
// isVisibleTo() asks whether the widget would show if the card did, so the answer is right even
// before the card or its window is on screen.
bool AgentTurnCard::activityShown() const { return m_activity->isVisibleTo(this); }
QString AgentTurnCard::summaryText() const { return m_summary->isVisibleTo(this) ? m_summary->text() : QString(); }
QString AgentTurnCard::errorText() const { return m_error->isVisibleTo(this) ? m_error->text() : QString(); }

QStringList AgentTurnCard::pendingTexts() const
{
    // The labels keep their last texts while the block is hidden, so those must not be reported.
    if (!m_pending->isVisibleTo(this))
        return {};
    return {m_pendingTitle->text(), m_pendingDetail->text()};
}
