#pragma once

#include "core/JSON.h"
#include "core/LocalFile.h"
#include "core/MediaKind.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppStore;

// What the page presenting the generation form gives it. The form never changes these.
struct GenerationInputs {
    using Completion = std::function<void(JSON)>;

    QList<JSON> models;             // "id", "name", optional "isDefault", "generationConfig"
    QString initialPrompt;
    QList<JSON> initialReferences;
    QList<JSON> availableMaterials; // offered by the project-material picker
    bool allowProjectMaterials = false;
    bool closeOnSubmit = false;
    // The upload kind of a picked file; empty: the default (see uploadKind()).
    std::function<QString(MediaKind)> uploadKind;
    QString project; // passed to uploads; may be empty
    // Automatic extraction and association; absent hides them. `context` is the form: the page
    // hands it to the store so a completion arriving after the form went away is skipped.
    std::function<void(QObject *context, Completion)> extract;
    std::function<void(QString prompt, QObject *context, Completion)> associate;
    // Whether the page holds the automatic extraction back: its last outcome is unknown and no
    // read has settled it. Absent: never.
    std::function<bool()> extractHeld;
    // Told once after every change of the prompt, the references or both.
    std::function<void(QString prompt, QList<JSON> references)> onReferenceEdit;
    // Receives the body of each confirmed generation.
    std::function<void(JSON body)> submit;
};

// The state and every rule of the generation form, without widgets: model and options, prompt,
// references (uploads, project materials, extraction and association), the confirmation and its
// body. The sheet draws it and forwards the user's acts; tests drive it directly.
class GenerationForm final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds

    static inline const QString promptTab = QStringLiteral("prompt");
    static inline const QString parametersTab = QStringLiteral("parameters");
    static inline const QString referencesTab = QStringLiteral("references");
    // The reference sections, in order; other media types ("script") have none.
    static const QStringList sectionTypes;
    // The word for a kind of reference in texts ("图片", "视频", "音频", "剧本").
    static QString kindLabel(MediaKind kind);

    // `clock` defaults to the system clock.
    GenerationForm(AppStore *store, GenerationInputs inputs, Clock clock = {}, QObject *parent = nullptr);

    // ---- setup and state
    // Picks the model, takes the initial prompt and references and the model's defaults. Runs
    // once; later calls do nothing.
    void setup();
    const GenerationInputs &inputs() const { return m_inputs; }
    AppStore *store() const;
    const QString &modelID() const { return m_modelID; }
    const QString &prompt() const { return m_prompt; }
    const JSON &options() const { return m_options; }
    const QList<JSON> &references() const { return m_refs; }
    const QString &tab() const { return m_tab; }
    const QString &error() const { return m_error; }
    const QString &notice() const { return m_notice; }

    // The model picked by default: the first marked "isDefault", else the first; none when empty.
    static std::optional<JSON> defaultModel(const QList<JSON> &models);
    // The upload kind the form uses for a picked kind.
    QString uploadKind(MediaKind kind) const;

    // ---- derived values
    JSON model() const;
    JSON configuration() const { return model().obj(u"generationConfig"); }
    bool referenceTaskRunning() const;
    qint64 maxFor(const QString &mediaType) const;
    qint64 count(const QString &mediaType) const;
    // The fields the parameter tab shows, in schema order.
    QList<JSON> visibleFields() const;
    // The label of a choice field's current option; "选择" when none matches.
    QString currentOptionLabel(const JSON &field) const;

    // ---- what the controls allow
    bool modelChoiceEnabled() const;
    bool fieldEnabled(const JSON &field) const;
    bool editingEnabled() const; // prompt editor, removal
    bool uploadEnabled(const QString &mediaType) const;
    bool projectMaterialsEnabled() const;
    // Also held back while the page holds the extraction (see GenerationInputs::extractHeld).
    bool extractEnabled() const;
    bool associateEnabled() const;
    bool confirmEnabled() const;
    // The "关闭" button; an upload alone does not hold the sheet.
    bool closeEnabled() const;
    // Esc and the window's own close; the store's work holds the sheet as well.
    bool interactiveDismissEnabled() const;

    // ---- texts
    QString modelName() const; // "暂无可用模型" when empty
    QString referencesChipLabel() const;
    QString confirmTitle() const;
    // The footer's error line: a present store error wins, even an empty one.
    QString footerError() const;
    // The waiting line of a running reference task, counted at the clock's current time.
    QString waitingLine() const;

    // ---- acts
    void setTab(const QString &tab);
    void chooseModel(const QString &id);
    // The option chooser of the field reported the key (an option's value as text).
    void chooseOption(const JSON &field, const QString &key);
    void setSwitch(const JSON &field, bool on);
    // Stores a whole finite decimal number, removes the value for an empty text and otherwise
    // keeps what was stored. Returns the text the field shows afterwards.
    QString enterText(const JSON &field, const QString &text);
    // The text a text field shows for the stored value.
    QString fieldText(const JSON &field) const;
    void setPrompt(const QString &prompt);
    void removeReference(qsizetype index);
    // A file the media picker copied; dropped (and its copy removed) while the store is busy.
    void upload(MediaKind kind, const LocalFile &file);
    // The project-material picker: what it offers and what it opens with.
    QList<JSON> offeredMaterials() const;
    QStringList selectedMaterialIds() const;
    void applyMaterialChoice(const QStringList &chosen);
    void extract();
    void associate();
    // Runs the checks; on success hands the body to submit and, with closeOnSubmit, asks to
    // close. Returns whether it submitted.
    bool confirm();

    // The body the confirmation hands over for the current state.
    JSON body() const;
    // A whole finite decimal number ("-2.5", "1e3"); nothing for anything else.
    static std::optional<double> decimal(const QString &text);

signals:
    // Any state of the form changed; the sheet redraws what depends on it.
    void changed();
    // A confirmed submission asks the sheet to close.
    void closeRequested();

private:
    // What both automatic reference tasks need: an idle store, no task of theirs running, room for images.
    bool referenceTaskEnabled() const;
    void setModelID(const QString &id);
    void setOptions(JSON options);
    // Assigns prompt and references together, then tells the page once.
    void assignContent(std::optional<QString> prompt, std::optional<QList<JSON>> references);
    void referenceTaskStateChanged();
    void uploaded(MediaKind kind, const QString &address);
    void extracted(const JSON &result);
    void associated(const JSON &result);
    void fail(const QString &message, const QString &tab);

    QPointer<AppStore> m_store;
    GenerationInputs m_inputs;
    Clock m_clock;

    QString m_modelID;
    QString m_prompt;
    JSON m_options = JSON::object();
    QList<JSON> m_refs;
    QString m_tab = promptTab;
    QString m_error;
    QString m_notice;
    qint64 m_started = 0;
    bool m_initialized = false;
    bool m_taskWasRunning = false;
};
