#pragma once

#include "core/JSON.h"
#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/InspirationHistorySheet.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>

class AgentTurnCard;
class AppStore;
class EmptyState;
class ErrorText;
class InspirationComposer;
class InspirationHistorySheet;
class InspirationRecordCard;
class InspirationStore;
class PageContext;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SheetPresenter;
struct PreviewMedia;

// The creation space of the selected workspace: the open conversation as one card per turn,
// the store's error and warning blocks, a welcome and the composer. While the window is active
// it keeps the conversation fresh: once when it is opened, then every interval while something
// in it runs. All traffic is the inspiration store's; cards are kept by turn id across polls.
class InspirationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{5000};

    explicit InspirationView(PageContext &context, QWidget *parent = nullptr,
                             std::chrono::milliseconds interval = defaultInterval);
    ~InspirationView() override;

    // The title: the open conversation's title, "灵感创作" when none matches.
    static QString title(const QList<JSON> &conversations, const QString &conversationID);

    QString titleText() const;
    InspirationComposer *composer() const { return m_composer; }
    QWidget *noWorkspace() const { return m_noWorkspace; }
    QWidget *errorCard() const { return m_errorCard; }
    QLabel *setupLine() const { return m_setup; }
    QWidget *uncertainCard() const { return m_uncertainCard; }
    QPushButton *olderButton() const { return m_older; }
    QWidget *welcome() const { return m_welcome; }
    QLabel *noticeLine() const { return m_notice; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *historyButton() const { return m_historyButton; }
    QToolButton *newButton() const { return m_new; }
    // The card of a turn, once it has scrolled near the view; null before.
    QWidget *turnCard(const QString &turnID) const { return m_slots.value(turnID).card; }
    int builtCards() const;
    bool buildingCards() const;
    InspirationHistorySheet *historySheet() const { return m_history; }
    SheetPresenter *presenter() const { return m_presenter; }
    // The key the polling loop runs for: workspace|conversation|active.
    QString pollingKey() const { return m_pollingKey; }

    void openHistory();
    void preview(const PreviewMedia &media);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A turn's place in the column: an empty space of a guessed height until it nears the view,
    // then its card.
    struct TurnSlot {
        QWidget *holder = nullptr;
        QWidget *card = nullptr;
        JSON turn;
        quint64 pass = 0; // the last rendering that listed the turn
    };
    static constexpr int guessedCardHeight = 180;

    // The turn's name for screen readers: the title and state its card's header shows.
    static QString turnName(const JSON &turn);
    QWidget *buildHeader();
    QWidget *buildBlocks();
    QWidget *buildWelcome();
    QToolButton *toolButton(const QString &label, const QString &symbol, const QString &name);
    QString teamID() const;
    bool locked() const;
    void render();
    void renderTurns();
    QWidget *newHolder();
    void bindCard(TurnSlot &slot, bool busy);
    void dropCard(TurnSlot &slot);
    void buildCardsNearView();
    void followComposer();
    bool composerInView() const;
    void workspaceChanged();
    void restartPolling();
    void tick();
    void pollNow();
    static QCoro::Task<void> runPoll(QPointer<InspirationView> view, QPointer<InspirationStore> state, quint64 loop);

    PageContext &m_context;
    AppStore *m_store;
    InspirationStore *m_state;
    std::chrono::milliseconds m_interval;
    QString m_lastTeam;
    QString m_pollingKey;
    quint64 m_loop = 0;
    bool m_polling = false;
    QTimer *m_timer;

    QLabel *m_title;
    QToolButton *m_refresh;
    QToolButton *m_historyButton;
    QToolButton *m_new;
    QProgressBar *m_progress;
    QScrollArea *m_scroll;
    QWidget *m_noWorkspace;
    QWidget *m_errorCard;
    ErrorText *m_errorText;
    QPushButton *m_errorRefresh;
    QLabel *m_setup;
    QWidget *m_uncertainCard;
    QPushButton *m_acknowledge;
    QPushButton *m_older;
    QWidget *m_turnList;
    QVBoxLayout *m_turns;
    QHash<QString, TurnSlot> m_slots;
    QTimer *m_buildCards; // builds the cards near the view once the column is laid out
    bool m_followComposer = false; // the turns changed in number, or the reader is at the composer
    bool m_adjusting = false;      // the view moves itself, not the reader
    QList<QString> m_order;
    QList<QWidget *> m_holders; // the slots' holders, in m_order's order
    quint64 m_renderPass = 0;
    QWidget *m_welcome;
    InspirationComposer *m_composer;
    QLabel *m_notice;
    SheetPresenter *m_presenter;
    QPointer<InspirationHistorySheet> m_history;
};
