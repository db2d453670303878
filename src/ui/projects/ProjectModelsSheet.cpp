/*
 * Lets the user change a working copy of the project's model choices and hands the result to a
 * callback. A click on a row runs choose(), which presents a choice list; its answer goes through
 * pick() into m_selected, and showSelection() then redraws the rows and rechecks the buttons.
 * Nothing leaves the sheet until save(), so cancelling simply drops the copy. While the store is
 * busy, saving and cancelling are both blocked.
 */
#include "ui/projects/ProjectModelsSheet.h"

#include "store/AppStore.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/projects/ProjectModels.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// m_selected is read from m_project, not from the parameter, which has been moved from by then.
// This relies on m_project being declared before m_selected in the class.
ProjectModelsSheet::ProjectModelsSheet(AppStore *store, JSON project, std::function<void(JSON)> submit,
                                       QWidget *parent)
    : SheetDialog(parent), m_store(store), m_project(std::move(project)), m_submit(std::move(submit)),
      m_selected(presetSelection(m_project)), m_choices(new SheetPresenter(this))
{
    setObjectName(QStringLiteral("projectModelsSheet"));
    setNavigationTitle(QStringLiteral("配置项目模型"));
    m_cancel = addCancelButton();
    m_save = addConfirmButton(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("saveModels"));
    connect(m_save, &QPushButton::clicked, this, &ProjectModelsSheet::save);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setProperty("kitTransparent", true);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 8, 20, 20);
    layout->setSpacing(8);
    auto *list = new SurfaceCard(0, content);
    list->content()->setContentsMargins(4, 4, 4, 4);
    // Each row is a flat button with a label and a value laid out inside it, so the whole area is
    // clickable. Both maps get an entry for each type in the table, which showSelection() relies
    // on when it indexes them.
    for (const ProjectModelType &entry : projectModelTypes()) {
        auto *button = new QPushButton(list);
        button->setObjectName(QStringLiteral("modelRow_") + entry.type);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // open a row's choice list.
        button->setAutoDefault(false);
        auto *stack = new QVBoxLayout(button);
        stack->setContentsMargins(12, 8, 12, 8);
        stack->setSpacing(6);
        auto *label = new QLabel(entry.label, button);
        label->setFont(Fonts::footnote());
        Tones::apply(label, Tone::muted);
        auto *value = new QLabel(button);
        value->setFont(Fonts::body());
        Tones::apply(value, Tone::green);
        stack->addWidget(label);
        stack->addWidget(value);
        // A push button takes its size hint from its own text and icon, which are empty here, and
        // not from a layout placed inside it. Without this minimum the two labels would be
        // squeezed.
        button->setMinimumHeight(stack->sizeHint().height());
        const QString type = entry.type;
        connect(button, &QPushButton::clicked, this, [this, type] { choose(type); });
        list->content()->addWidget(button);
        m_rows.insert(type, button);
        m_values.insert(type, value);
    }
    auto *footer = new QLabel(QStringLiteral("文本模型用于解析剧本；图片和视频模型作为项目默认配置。"), content);
    footer->setFont(Fonts::footnote());
    footer->setWordWrap(true);
    Tones::apply(footer, Tone::muted);
    layout->addWidget(list);
    layout->addWidget(footer);
    layout->addStretch(1);
    scroll->setWidget(content);
    body()->addWidget(scroll);

    if (m_store)
        connect(m_store, &AppStore::busyChanged, this, &ProjectModelsSheet::updateEnabled);
    showSelection();
}

QPushButton *ProjectModelsSheet::row(const QString &type) const
{
    // Null for a type outside the table.
    return m_rows.value(type);
}

QString ProjectModelsSheet::valueText(const QString &type) const
{
    QLabel *value = m_values.value(type);
    return value ? value->text() : QString();
}

void ProjectModelsSheet::choose(const QString &type)
{
    const QString title = QStringLiteral("选择") + projectModelLabel(type);
    // The list, title and current id are copied into the factory below, so an open choice list
    // works on the values from the moment of the click.
    const QList<ChoiceSheet::Choice> list = modelChoices(m_project, type);
    const QString current = m_selected.value(type);
    // The choice callback may run after this sheet is gone; the guarded pointer then makes it do
    // nothing.
    QPointer<ProjectModelsSheet> self(this);
    m_choices->present(
        type,
        [=](QWidget *parent) {
            return new ChoiceSheet(title, list, current, std::nullopt, [self, type](QString id) {
                if (self)
                    self->pick(type, id);
            }, parent);
        },
        {});
}

void ProjectModelsSheet::pick(const QString &type, const QString &id)
{
    // Replaces the earlier choice for the type. The id is not checked here: an unlisted one shows
    // the prompt text in its row and keeps the save button disabled.
    m_selected.insert(type, id);
    showSelection();
}

void ProjectModelsSheet::save()
{
    // save() is public and can be called without a click, so the button's state is tested again.
    // An enabled button stands for a complete selection and an idle store.
    if (!m_save->isEnabled())
        return;
    // The body is handed over before the sheet closes, and the sheet does not wait for an outcome.
    if (m_submit)
        m_submit(modelConfigBody(m_selected));
    accept();
}

void ProjectModelsSheet::reject()
{
    // QDialog routes Escape through reject(), so disabling the cancel button alone would still let
    // the user leave during a running write.
    if (m_store && m_store->busy())
        return;
    SheetDialog::reject();
}

void ProjectModelsSheet::showSelection()
{
    for (const ProjectModelType &entry : projectModelTypes()) {
        const QString id = m_selected.value(entry.type);
        // The prompt stays when nothing is selected and also when the saved id is no longer
        // offered for this type, so the user sees which row needs a new choice.
        QString text = QStringLiteral("点击选择模型");
        for (const auto &[choiceID, name] : modelChoices(m_project, entry.type)) {
            if (choiceID == id) {
                text = name;
                break;
            }
        }
        m_values[entry.type]->setText(text);
        // The button has no text of its own, so a screen reader needs the type and the chosen
        // model as its name.
        m_rows[entry.type]->setAccessibleName(entry.label + QStringLiteral("：") + text);
    }
    updateEnabled();
}

void ProjectModelsSheet::updateEnabled()
{
    const bool busy = m_store && m_store->busy();
    m_cancel->setEnabled(!busy);
    // Runs after each selection change and each busy change, since either can turn the answer.
    m_save->setEnabled(!busy && selectionComplete(m_project, m_selected));
}
