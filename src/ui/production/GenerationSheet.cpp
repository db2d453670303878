/*
 * Builds the widgets once in the constructor and afterwards redraws them from a GenerationForm
 * whenever that form emits changed. Input travels the other way: the chips, the prompt editor, the
 * media picker, the confirm button and the choice sheets call the form, and render() reads the
 * outcome back through its getters. The form is thus the one source of truth, and a new control
 * needs both a call into it and a line in render(). Each widget render() touches has to exist
 * before the constructor's closing render() call. The form's setup() runs later, from showEvent().
 */
#include "ui/production/GenerationSheet.h"

#include "core/Graphemes.h"
#include "store/AppStore.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/MaterialPickerSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/GenerationParameters.h"
#include "ui/production/GenerationReferences.h"
#include "ui/production/PanelButton.h"
#include "ui/production/PanelFrame.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

// m_form is declared before the other members, so it is constructed first and takes over inputs
// and clock by move. Both parameters are spent once the body starts; later code reads the inputs
// through m_form->inputs().
GenerationSheet::GenerationSheet(AppStore *store, ImageLoader *images, GenerationInputs inputs, QWidget *parent,
                                 GenerationForm::Clock clock)
    : SheetDialog(parent), m_form(new GenerationForm(store, std::move(inputs), std::move(clock), this)),
      m_images(images), m_presenter(new SheetPresenter(this)), m_picker(new MediaPicker(this))
{
    setObjectName(QStringLiteral("generationSheet"));
    setNavigationTitle(QStringLiteral("生成设置"));
    setConfirmationCharges(true); // a generation spends points: Return starts one only from "确认生成"
    m_close = addCancelButton(QStringLiteral("关闭"));
    m_close->setObjectName(QStringLiteral("generationClose"));
    // The button closes even while an upload runs; Esc and the window's close go through reject().
    disconnect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The two ways out ask different questions: reject() checks interactiveDismissEnabled(),
    // closeByButton() checks closeEnabled(). With the old connection still in place one click
    // would run both.
    connect(m_close, &QPushButton::clicked, this, &GenerationSheet::closeByButton);

    m_modelCard = new PanelButton(Qt::Vertical, 12, false, this);
    m_modelCard->setObjectName(QStringLiteral("modelCard"));
    m_modelCard->content()->setSpacing(6);
    auto *caption = new QLabel(QStringLiteral("生成模型 · 点击切换"), m_modelCard);
    Tones::apply(caption, Tone::muted);
    m_modelName = new QLabel(m_modelCard);
    m_modelName->setFont(Fonts::headline());
    Tones::apply(m_modelName, Tone::text);
    m_modelCard->content()->addWidget(caption);
    m_modelCard->content()->addWidget(m_modelName);
    connect(m_modelCard, &QAbstractButton::clicked, this, &GenerationSheet::chooseModel);
    auto *modelRow = new QHBoxLayout;
    modelRow->setContentsMargins(20, 4, 20, 0);
    modelRow->addWidget(m_modelCard);
    body()->addLayout(modelRow);

    // Starts without chips because the references label comes from the form; render() supplies all
    // three. A click only reports the tab to the form, and render() then selects the chip and page
    // from m_form->tab().
    m_tabs = new ChipTabs({}, GenerationForm::promptTab, true, this);
    m_tabs->setObjectName(QStringLiteral("generationTabs"));
    connect(m_tabs, &ChipTabs::chosen, m_form, &GenerationForm::setTab);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(20, 10, 20, 10);
    tabRow->addWidget(m_tabs);
    body()->addLayout(tabRow);

    m_waiting = new QLabel(this);
    m_waiting->setObjectName(QStringLiteral("waitingLine"));
    m_waiting->setFont(Fonts::footnote());
    m_waiting->setContentsMargins(20, 0, 20, 6);
    m_waiting->setWordWrap(true);
    Tones::apply(m_waiting, Tone::green);
    body()->addWidget(m_waiting);
    // Not started here: renderWaiting() starts and stops it. Each tick reads waitingLine() again,
    // so the line can move on without a changed signal from the form.
    m_waitingTimer = new QTimer(this);
    m_waitingTimer->setInterval(1000);
    connect(m_waitingTimer, &QTimer::timeout, this, &GenerationSheet::renderWaiting);

    m_parameters = new GenerationParameters(m_form, this);
    connect(m_parameters, &GenerationParameters::chooseField, this, &GenerationSheet::chooseField);
    m_references = new GenerationReferences(m_form, images, this);
    // An upload goes round in three steps: the references tab names the media kind, the picker
    // asks for a file, and its picked signal hands the file to the form.
    connect(m_references, &GenerationReferences::uploadRequested, m_picker, &MediaPicker::request);
    connect(m_references, &GenerationReferences::materialsRequested, this, &GenerationSheet::chooseMaterials);
    connect(m_picker, &MediaPicker::picked, m_form, &GenerationForm::upload);
    // The order of these pages is fixed by the literal indices in render(): 0 is the prompt, 1 the
    // parameters, 2 the references. A page inserted between them means changing that mapping too.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(scrolling(buildPromptTab()));
    m_stack->addWidget(scrolling(m_parameters));
    m_stack->addWidget(scrolling(m_references));
    body()->addWidget(m_stack, 1);
    body()->addWidget(buildFooter());

    connect(m_form, &GenerationForm::changed, this, &GenerationSheet::render);
    // done() does not pass through reject(), so the form can close its own sheet even at a moment
    // when Esc would be refused.
    connect(m_form, &GenerationForm::closeRequested, this, [this] { done(QDialog::Accepted); });
    // Gives the widgets their first content before the sheet appears, as setup() has not run yet.
    render();
}

// Wraps a page so that it scrolls by itself. The holder and the area are made without a parent:
// setWidget() gives the holder to the area, and the caller's addWidget() gives the area to the
// stack, which then own them.
QWidget *GenerationSheet::scrolling(QWidget *content)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->addWidget(content);
    // Takes up the spare height, so a page shorter than the viewport stays at the top instead of
    // being stretched.
    layout->addStretch(1);
    auto *area = new QScrollArea;
    // Lets the holder follow the viewport's width. Otherwise it would keep its own size and
    // wrapped text would not reflow when the sheet is resized.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setProperty("kitTransparent", true);
    area->setWidget(holder);
    return area;
}

// Also sets m_prompt and m_promptCount, which render() and orderFocus() use without a null check,
// so it must run before the first render().
QWidget *GenerationSheet::buildPromptTab()
{
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *headline = new QLabel(QStringLiteral("描述你想生成的画面"), tab);
    headline->setFont(Fonts::headline());
    Tones::apply(headline, Tone::text);
    column->addWidget(headline);
    auto *frame = new PanelFrame(12, true, tab);
    auto *inside = new QVBoxLayout(frame);
    inside->setContentsMargins(8, 8, 8, 8);
    m_prompt = new QPlainTextEdit(frame);
    m_prompt->setObjectName(QStringLiteral("promptEditor"));
    m_prompt->setAccessibleName(QStringLiteral("提示词"));
    m_prompt->setFrameShape(QFrame::NoFrame);
    m_prompt->setProperty("kitField", QStringLiteral("bare"));
    m_prompt->setMinimumHeight(200);
    // Tab leaves the editor instead of typing a tab character; without this the chain built in
    // orderFocus() would end here for keyboard users.
    m_prompt->setTabChangesFocus(true);
    inside->addWidget(m_prompt);
    column->addWidget(frame);
    // textChanged fires for setPlainText() as well as for typing, which is why render() blocks the
    // editor's signals when it writes the text itself.
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] { m_form->setPrompt(m_prompt->toPlainText()); });
    m_promptCount = new QLabel(tab);
    m_promptCount->setObjectName(QStringLiteral("promptCount"));
    m_promptCount->setFont(Fonts::footnote());
    Tones::apply(m_promptCount, Tone::muted);
    column->addWidget(m_promptCount);
    return tab;
}

QWidget *GenerationSheet::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(8);
    // A long failure of the service is cut after three lines; the whole text is its tooltip.
    m_error = new ElidedLabel(QString(), 3, footer);
    m_error->setObjectName(QStringLiteral("generationError"));
    Tones::apply(m_error, Tone::danger);
    column->addWidget(m_error);
    auto *points = new QLabel(QStringLiteral("生成将消耗当前模型对应的积分"), footer);
    points->setFont(Fonts::footnote());
    Tones::apply(points, Tone::muted);
    column->addWidget(points);
    m_confirm = new ActionButton(QStringLiteral("确认生成"), {}, true, footer);
    m_confirm->setObjectName(QStringLiteral("generationConfirm"));
    setConfirmButton(m_confirm);
    connect(m_confirm, &QPushButton::clicked, m_form, &GenerationForm::confirm);
    column->addWidget(m_confirm);
    return footer;
}

// Setup waits for the show event, so a sheet that is built but not shown does not trigger it.
void GenerationSheet::showEvent(QShowEvent *event)
{
    SheetDialog::showEvent(event);
    m_form->setup();
}

// One full pass over all widgets, run for each change of the form, however small. Steps that would
// disturb the user when repeated, such as replacing the chips or the prompt text, first compare
// with what is already shown.
void GenerationSheet::render()
{
    m_close->setEnabled(m_form->closeEnabled());
    m_modelName->setText(m_form->modelName());
    m_modelCard->setAccessibleName(QStringLiteral("生成模型 ") + m_form->modelName());
    m_modelCard->setEnabled(m_form->modelChoiceEnabled());

    const QList<ChipTabs::Item> items{{GenerationForm::promptTab, QStringLiteral("提示词")},
                                      {GenerationForm::parametersTab, QStringLiteral("参数")},
                                      {GenerationForm::referencesTab, m_form->referencesChipLabel()}};
    if (m_tabs->items() != items)
        m_tabs->setItems(items);
    m_tabs->setSelection(m_form->tab());
    // A tab name other than the parameters or references one falls through to page 0, the prompt.
    m_stack->setCurrentIndex(m_form->tab() == GenerationForm::parametersTab   ? 1
                             : m_form->tab() == GenerationForm::referencesTab ? 2
                                                                              : 0);

    renderWaiting();
    // While the user types, setPrompt() has already stored the same text, so the two sides match
    // and nothing is written. Without the comparison each keystroke would call setPlainText(),
    // which moves the cursor to the start and clears the undo history. Only a prompt changed from
    // elsewhere gets through.
    if (m_prompt->toPlainText() != m_form->prompt()) {
        // Without the blocker this write would emit textChanged and call setPrompt() again from
        // inside render().
        const QSignalBlocker blocker(m_prompt);
        m_prompt->setPlainText(m_form->prompt());
    }
    // Read-only rather than disabled, so the text can still be selected and scrolled while editing
    // is off.
    m_prompt->setReadOnly(!m_form->editingEnabled());
    // QString::size() would count UTF-16 units, giving 2 for a single emoji such as 😀, so the
    // count is taken from Graphemes instead.
    m_promptCount->setText(QStringLiteral("%1 字符").arg(Graphemes::count(m_form->prompt())));
    m_parameters->refresh();
    m_references->refresh();

    const QString error = m_form->footerError();
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_confirm->setText(m_form->confirmTitle());
    m_confirm->setEnabled(m_form->confirmEnabled());
    // Has to come last: setItems() and the two refresh() calls above may have replaced widgets,
    // and the chain must be built from the current ones.
    orderFocus();
}

void GenerationSheet::orderFocus()
{
    // Tab follows the reading order. The chips, the parameter rows and the reference entries are
    // made anew as the form changes, and a new widget would join the end of the chain. The tabs
    // not shown are skipped by Tab.
    QList<QWidget *> stops{m_close, m_modelCard};
    for (QAbstractButton *chip : m_tabs->chips())
        stops << chip;
    stops << m_prompt << m_parameters->focusStops() << m_references->focusStops() << m_confirm;
    // Links neighbours from front to back: stops A, B, C give setTabOrder(A, B), then
    // setTabOrder(B, C). Each call places its second widget right after its first, so the
    // direction of the loop matters.
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops.at(i - 1), stops.at(i));
}

// Called by render() and by the timer's own ticks, so the timer also stops itself on the first
// tick that finds the task finished.
void GenerationSheet::renderWaiting()
{
    const bool running = m_form->referenceTaskRunning();
    m_waiting->setVisible(running);
    if (running) {
        m_waiting->setText(m_form->waitingLine());
        // start() on a running timer restarts its interval. A change 900 ms into a second would
        // put the next tick off by another full second, so a running timer is left alone.
        if (!m_waitingTimer->isActive())
            m_waitingTimer->start();
    } else {
        m_waitingTimer->stop();
    }
}

void GenerationSheet::reject()
{
    if (!m_form->interactiveDismissEnabled())
        return;
    SheetDialog::reject();
}

// Closing the window follows the same rule as Esc. A close event arrives already accepted, so
// returning without ignore() would let the window close.
void GenerationSheet::closeEvent(QCloseEvent *event)
{
    if (!m_form->interactiveDismissEnabled()) {
        event->ignore();
        return;
    }
    SheetDialog::closeEvent(event);
}

// Calls done() directly because reject() may refuse at a time when this button is still allowed to
// close the sheet.
void GenerationSheet::closeByButton()
{
    if (m_form->closeEnabled())
        done(QDialog::Rejected);
}

void GenerationSheet::chooseModel()
{
    if (!m_form->modelChoiceEnabled())
        return;
    QList<ChoiceSheet::Choice> choices;
    for (const JSON &model : m_form->inputs().models)
        choices.append({model.id(), model.text(u"name")});
    // The callback runs when the user picks, long after this method has returned, so it holds the
    // form weakly and does nothing if the form is gone.
    const QPointer<GenerationForm> form(m_form);
    m_presenter->present(
        QStringLiteral("model"),
        [choices, form](QWidget *parent) {
            return new ChoiceSheet(QStringLiteral("选择生成模型"), choices, form->modelID(), std::nullopt,
                                   [form](QString key) {
                                       if (form)
                                           form->chooseModel(key);
                                   },
                                   parent);
        },
        {});
}

// Offers the field's options as value and label pairs, with the value now stored in the form's
// options under the field's key preselected. The lambdas copy the field, since the caller's
// reference need not last until the user picks.
void GenerationSheet::chooseField(const JSON &field)
{
    QList<ChoiceSheet::Choice> choices;
    for (const JSON &option : field.rows(u"options"))
        choices.append({option.text(u"value"), option.text(u"label")});
    const QPointer<GenerationForm> form(m_form);
    const QString selected = m_form->options().text(field.text(u"key"));
    // The key of the field is part of the sheet's name, so a field with the key "ratio" is
    // presented as "field:ratio" and differs from its siblings.
    m_presenter->present(
        QStringLiteral("field:") + field.text(u"key"),
        [choices, form, field, selected](QWidget *parent) {
            return new ChoiceSheet(field.text(u"label"), choices, selected, std::nullopt,
                                   [form, field](QString key) {
                                       if (form)
                                           form->chooseOption(field, key);
                                   },
                                   parent);
        },
        {});
}

// The offered and selected materials are read once, when the picker opens. The choice comes back
// as a whole list of ids and goes to the form in a single call, not item by item.
void GenerationSheet::chooseMaterials()
{
    if (!m_form->projectMaterialsEnabled())
        return;
    const QPointer<GenerationForm> form(m_form);
    const QList<JSON> offered = m_form->offeredMaterials();
    const QStringList selected = m_form->selectedMaterialIds();
    ImageLoader *images = m_images;
    m_presenter->present(
        QStringLiteral("materials"),
        [form, offered, selected, images](QWidget *parent) {
            return new MaterialPickerSheet(QStringLiteral("项目参考素材"), offered, selected,
                                           [form](QStringList chosen) {
                                               if (form)
                                                   form->applyMaterialChoice(chosen);
                                           },
                                           images, parent);
        },
        {});
}
