#pragma once

#include "core/JSON.h"
#include "ui/kit/media/PreviewMedia.h"

#include <QList>
#include <QWidget>

class ElidedLabel;
class ErrorText;
class ImageLoader;
class InspirationRecordCard;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SurfaceCard;

// One agent run of a conversation: state, prompt, plan, activity, summary, error, the action
// it waits for, the stop button and one record card per artifact. Sends nothing itself: its
// controls report action words to the host. Artifact cards are kept by id across updates.
class AgentTurnCard final : public QWidget {
    Q_OBJECT
public:
    explicit AgentTurnCard(ImageLoader *images, QWidget *parent = nullptr);

    void setRun(const JSON &run, bool busy);
    const JSON &run() const { return m_run; }

    QString statusText() const;
    QString promptText() const;
    // Each shown plan step as "✓ step" (completed) or "○ step".
    QStringList planTexts() const;
    bool activityShown() const;
    QString summaryText() const;
    QString errorText() const;
    // The texts of the pending-action block, empty when hidden.
    QStringList pendingTexts() const;
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *declineButton() const { return m_decline; }
    QPushButton *confirmButton() const { return m_confirm; }
    const QList<InspirationRecordCard *> &artifactCards() const { return m_artifacts; }

signals:
    void action(const QString &word);
    void preview(const PreviewMedia &media);
    void reuse(const JSON &item);

private:
    void updatePlan(const QList<JSON> &items);
    void updatePending(const JSON &run, bool busy);
    void updateArtifacts(const QList<JSON> &rows);

    ImageLoader *m_images;
    JSON m_run;
    SurfaceCard *m_card;
    QLabel *m_status;
    ElidedLabel *m_prompt;
    QVBoxLayout *m_plan;
    QList<QWidget *> m_planRows;
    QStringList m_planTexts;
    QProgressBar *m_activity;
    QLabel *m_summary;
    ErrorText *m_error;
    QWidget *m_pending;
    QLabel *m_pendingTitle;
    QLabel *m_pendingDetail;
    QWidget *m_confirmRow;
    QPushButton *m_decline;
    QPushButton *m_confirm;
    QPushButton *m_stop;
    QVBoxLayout *m_artifactColumn;
    QList<InspirationRecordCard *> m_artifacts;
};
