#pragma once

#include "core/JSON.h"
#include "core/LocalFile.h"
#include "core/MediaKind.h"
#include "ui/inspiration/AgentOptionsSheet.h"
#include "ui/production/GenerationSheet.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class AgentOptionsSheet;
class AppStore;
class ChipTabs;
class GenerationSheet;
class ImageLoader;
class MediaPicker;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The card at the end of the creation screen: the mode, the text (at most 5000 characters), the
// references, the agent options and the submit button. Agent runs and answers go to the
// inspiration store; image and video modes open the generation form, which submits itself.
class InspirationComposer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxLength = 5000;
    static constexpr int maxReferences = 20;

    InspirationComposer(AppStore *store, ImageLoader *images, QWidget *parent = nullptr);

    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    QString prompt() const;
    void setPrompt(const QString &text);
    const QList<JSON> &references() const { return m_refs; }
    void setReferences(QList<JSON> references);
    const JSON &agentOptions() const { return m_agentOptions; }
    void setAgentOptions(JSON options);
    QString notice() const { return m_notice; }

    // Derived state, as the screen renders it.
    bool locked() const;
    bool answering() const;
    bool canSubmit() const;
    bool submitEnabled() const;
    QString submitTitle() const;
    QString placeholder() const;
    QString hint() const;
    QString counterText() const;

    // Adds a reference without repeating an address and shows the intake notice.
    void addReference(const JSON &item);
    // Moves the asset center's hand-over into the references.
    void consumeAssetDraft();
    // Adds an uploaded file as the next numbered reference unless the workspace changed since.
    void addUploaded(MediaKind kind, const QString &url);
    void upload(MediaKind kind, LocalFile file);
    void submit();
    // A workspace change: text, references and agent options start again.
    void resetForWorkspace();
    void render();

    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *submitButton() const { return m_submit; }
    QToolButton *uploadMenu() const { return m_upload; }
    QPushButton *optionsButton() const { return m_options; }
    ChipTabs *modePicker() const { return m_modes; }
    MediaPicker *mediaPicker() const { return m_picker; }
    GenerationSheet *generationSheet() const { return m_generation; }
    AgentOptionsSheet *optionsSheet() const { return m_optionsSheet; }
    QList<QPushButton *> removeButtons() const { return m_removeButtons; }

signals:
    void noticeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // After a send: the focus on the send button goes on in the field.
    void keepTypingHere();
    QList<JSON> modeModels() const;
    void capText();
    void renderReferences();
    void openOptions();
    void openGeneration();
    void setNotice(const QString &text);

    AppStore *m_store;
    ImageLoader *m_images;
    QString m_mode = QStringLiteral("agent");
    QList<JSON> m_refs;
    JSON m_agentOptions = JSON::object();
    QString m_notice;
    bool m_capping = false;

    ChipTabs *m_modes;
    QPlainTextEdit *m_editor;
    QWidget *m_strip;
    QHBoxLayout *m_stripLayout;
    QWidget *m_divider;
    QList<QPushButton *> m_removeButtons;
    QToolButton *m_upload;
    QPushButton *m_options;
    QLabel *m_counter;
    QPushButton *m_submit;
    QLabel *m_hint;
    MediaPicker *m_picker;
    QPointer<GenerationSheet> m_generation;
    QPointer<AgentOptionsSheet> m_optionsSheet;
};
