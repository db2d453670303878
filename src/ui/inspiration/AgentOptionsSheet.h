#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <utility>

class ChoiceSheet;
class QLabel;
class QPushButton;

// Pins the text, image and video models and the skill the agent uses for the next runs, each
// chosen from the workspace's lists or left automatic. Edits a copy of the options object and
// hands it back on "完成"; keys it does not know pass through unchanged.
class AgentOptionsSheet final : public SheetDialog {
    Q_OBJECT
public:
    using Field = std::pair<QString, QString>; // key, label
    static const QList<Field> &fields();

    AgentOptionsSheet(JSON models, QList<JSON> skills, JSON initial, std::function<void(JSON)> save,
                      QWidget *parent = nullptr);

    const JSON &options() const { return m_options; }
    // The shown value of a field: the chosen candidate's name or "自动选择".
    QString valueText(const QString &key) const;
    QPushButton *fieldButton(const QString &key) const;
    QPushButton *doneButton() const { return m_done; }
    ChoiceSheet *choiceSheet() const { return m_choice; }

    // Opens the choice of a field.
    void choose(const QString &key);
    // Stores a choice; an empty key means automatic.
    void select(const QString &key, const QString &choice);
    void save();

private:
    QList<JSON> choices(const QString &key) const;
    void updateValues();

    JSON m_models;
    QList<JSON> m_skills;
    JSON m_options;
    std::function<void(JSON)> m_save;
    QList<std::pair<QPushButton *, QLabel *>> m_rows;
    QPushButton *m_done;
    QPointer<ChoiceSheet> m_choice;
};
