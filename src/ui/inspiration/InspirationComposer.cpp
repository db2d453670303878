/*
 * Gathers a prompt, references and agent options and sends them along one of three paths chosen in
 * submit(): an answer to a waiting agent run, a new agent run, or a generation sheet for pictures
 * and videos. The prompt lives in the editor itself, the rest in members, and render() derives the
 * state of the controls from them and from the stores. Changes to the references go through
 * renderReferences() first, which rebuilds their tiles, and then render(), which enables or
 * disables the new buttons. Store signals lead to render() as well. Callbacks that may outlive the
 * widget hold it through a QPointer.
 */
#include "ui/inspiration/InspirationComposer.h"

#include "core/Graphemes.h"
#include "store/AppStore.h"
#include "store/InspirationStore.h"
#include "ui/inspiration/AgentOptionsSheet.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/GenerationSheet.h"

#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>

namespace {

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::caption2());
    Tones::apply(label, Tone::muted);
    return label;
}

// References count as the same when their addresses match, whatever their names or types.
bool sameURL(const JSON &a, const JSON &b) { return a.text(u"url") == b.text(u"url"); }

} // namespace

InspirationComposer::InspirationComposer(AppStore *store, ImageLoader *images, QWidget *parent)
    : QWidget(parent), m_store(store), m_images(images),
      m_modes(new ChipTabs({{QStringLiteral("agent"), QStringLiteral("Agent")},
                            {QStringLiteral("image"), QStringLiteral("图片")},
                            {QStringLiteral("video"), QStringLiteral("视频")}},
                           QStringLiteral("agent"), true, this)),
      m_editor(new QPlainTextEdit(this)), m_strip(new QWidget), m_stripLayout(new QHBoxLayout(m_strip)),
      m_upload(new QToolButton(this)), m_options(new QPushButton(QStringLiteral("模型与技能"), this)),
      m_counter(captionLabel(QString(), this)),
      m_submit(new ActionButton(QStringLiteral("开始创作"), QStringLiteral("sparkles"), false, this)),
      m_hint(captionLabel(QString(), this)), m_picker(new MediaPicker(this))
{
    setObjectName(QStringLiteral("composer"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    m_modes->setObjectName(QStringLiteral("composerMode"));
    m_modes->setAccessibleName(QStringLiteral("创作模式"));
    column->addWidget(m_modes);
    connect(m_modes, &ChipTabs::chosen, this, &InspirationComposer::setMode);

    m_editor->setObjectName(QStringLiteral("composerText"));
    m_editor->setAccessibleName(QStringLiteral("创作描述"));
    m_editor->setFont(Fonts::body());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setMinimumHeight(120);
    m_editor->setMaximumHeight(280);
    // Tab moves on to the next control instead of typing a tab character into the prompt.
    m_editor->setTabChangesFocus(true);
    // Lets the panel drawn by this widget's paintEvent() show through behind the text.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setProperty("kitField", QStringLiteral("bare"));
    column->addWidget(m_editor);
    // textChanged fires for typing, pasting and setPlainText() alike, so the cap and the counter
    // cover every way text gets in.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &InspirationComposer::capText);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("referenceStrip"));
    scroll->setFocusPolicy(Qt::NoFocus); // the references' buttons take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setProperty("kitTransparent", true);
    scroll->setWidgetResizable(true);
    // Both scroll bars are off, so a tile taller than this would be cut: the height has to hold
    // the 72-pixel picture, the caption, the remove button and two gaps of 4.
    scroll->setFixedHeight(128);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    m_stripLayout->setSpacing(8);
    // The scroll area takes ownership of m_strip, which was made without a parent, and puts it
    // under its viewport. renderReferences() counts on that nesting.
    scroll->setWidget(m_strip);
    column->addWidget(scroll);

    // An empty widget that only reserves a place in the layout; paintEvent() fills its geometry
    // with the border colour.
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("composerDivider"));
    m_divider->setFixedHeight(1);
    column->addWidget(m_divider);

    auto *tools = new QHBoxLayout;
    m_upload->setObjectName(QStringLiteral("uploadReference"));
    m_upload->setAccessibleName(QStringLiteral("上传参考素材"));
    m_upload->setToolTip(QStringLiteral("上传参考素材"));
    m_upload->setPopupMode(QToolButton::InstantPopup);
    m_upload->setAutoRaise(true);
    auto *menu = new QMenu(m_upload);
    const QList<std::pair<QString, MediaKind>> entries{{QStringLiteral("上传图片"), MediaKind::image},
                                                       {QStringLiteral("上传视频"), MediaKind::video},
                                                       {QStringLiteral("上传音频"), MediaKind::audio}};
    // Each action keeps its own copy of the kind, since the loop variable is gone when the menu is
    // used.
    for (const auto &[title, kind] : entries)
        connect(menu->addAction(title), &QAction::triggered, this, [this, kind = kind] { m_picker->request(kind); });
    m_upload->setMenu(menu);
    tools->addWidget(m_upload);
    m_options->setObjectName(QStringLiteral("agentOptions"));
    m_options->setFlat(true);
    m_options->setFont(Fonts::subheadline());
    m_options->setCursor(Qt::PointingHandCursor);
    connect(m_options, &QPushButton::clicked, this, &InspirationComposer::openOptions);
    tools->addWidget(m_options);
    tools->addStretch(1);
    m_counter->setObjectName(QStringLiteral("composerCounter"));
    tools->addWidget(m_counter);
    column->addLayout(tools);
    connect(m_picker, &MediaPicker::picked, this, &InspirationComposer::upload);

    auto *submitRow = new QHBoxLayout;
    submitRow->setSpacing(12);
    submitRow->addWidget(captionLabel(QStringLiteral("生成消耗空间积分"), this));
    submitRow->addStretch(1);
    m_submit->setObjectName(QStringLiteral("submitCreation"));
    m_submit->setToolTip(PlatformWords::submitShortcutHint());
    submitRow->addWidget(m_submit);
    column->addLayout(submitRow);
    connect(m_submit, &QPushButton::clicked, this, &InspirationComposer::submit);
    m_editor->installEventFilter(this);
    m_hint->setObjectName(QStringLiteral("composerHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    InspirationStore *state = m_store->inspiration();
    // The loop deduces one pointer type for the whole list, so a signal with other parameters
    // needs a connect() of its own.
    for (auto signal : {&InspirationStore::busyChanged, &InspirationStore::loadingChanged, &InspirationStore::turnsChanged,
                        &InspirationStore::uncertainChanged, &InspirationStore::modelsChanged})
        connect(state, signal, this, &InspirationComposer::render);
    connect(m_store, &AppStore::busyChanged, this, &InspirationComposer::render);
    connect(m_store, &AppStore::teamChanged, this, &InspirationComposer::render);
    SymbolBinding::bind(m_upload, {QStringLiteral("paperclip"), Brand::soft, 18});
    SymbolBinding::bind(m_options, {QStringLiteral("slider.horizontal.3"), Brand::soft, 16});
    // The tiles come first because render() sets the state of their remove buttons.
    renderReferences();
    render();
}

void InspirationComposer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    painter.setPen(QPen(Brand::border.resolve(dark), 1));
    painter.setBrush(Brand::panel.resolve(dark));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillRect(m_divider->geometry(), Brand::border.resolve(dark));
}

bool InspirationComposer::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Return submits from the editor, which would otherwise take it as a line break.
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers().testFlag(Qt::ControlModifier)) {
            if (submitEnabled())
                submit();
            // The key is swallowed even when submitting is not possible, so Ctrl+Return never adds
            // a line break.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InspirationComposer::setMode(const QString &mode)
{
    m_mode = mode;
    // Keeps the tabs and m_mode in agreement, whichever side the change came from.
    m_modes->setSelection(mode);
    render();
}

QString InspirationComposer::prompt() const { return m_editor->toPlainText(); }

void InspirationComposer::setPrompt(const QString &text)
{
    // setPlainText() resets the cursor and the undo history, so equal text is left alone. This
    // matters when the generation sheet reports an edit that touched only the references.
    if (text != m_editor->toPlainText())
        m_editor->setPlainText(text);
}

void InspirationComposer::capText()
{
    // The setPlainText() below emits textChanged and re-enters this method. The flag ends that
    // inner call at once, and the outer one renders after the text has been cut.
    if (m_capping)
        return;
    const QString text = m_editor->toPlainText();
    if (Graphemes::count(text) > maxLength) {
        // Whatever brought the text over the cap, only the first 5000 characters stay.
        m_capping = true;
        m_editor->setPlainText(Graphemes::prefix(text, maxLength));
        // setPlainText() leaves the cursor at the start, and further typing would land in front of
        // the text.
        m_editor->moveCursor(QTextCursor::End);
        m_capping = false;
    }
    render();
}

void InspirationComposer::setReferences(QList<JSON> references)
{
    m_refs = std::move(references);
    // Rebuilds the tiles before render(), which would otherwise walk the buttons of the old list.
    renderReferences();
    render();
}

void InspirationComposer::setAgentOptions(JSON options) { m_agentOptions = std::move(options); }

void InspirationComposer::setNotice(const QString &text)
{
    m_notice = text;
    emit noticeChanged();
}

bool InspirationComposer::locked() const
{
    // Any one of the three is enough to lock the inputs: a running submission, other work in the
    // app store, or loading.
    return m_store->inspiration()->busy() || m_store->busy() || m_store->inspiration()->loading();
}

bool InspirationComposer::answering() const
{
    // Both conditions are needed: a run that waits for the user with some other pending action is
    // not answered by typing, and the composer stays blocked as for any active run.
    const std::optional<JSON> run = m_store->inspiration()->activeAgent();
    return run && run->text(u"status") == u"waiting_user"
           && run->obj(u"pendingAction").text(u"type") == u"user_question";
}

bool InspirationComposer::canSubmit() const
{
    // A team whose id is empty counts as no workspace.
    const bool workspace = m_store->team() && !m_store->team()->id().isEmpty();
    // An active agent run blocks a new submission unless it is asking a question. A prompt of
    // nothing but spaces or line breaks counts as empty.
    return workspace && !locked() && !m_store->inspiration()->uncertain() && !prompt().trimmed().isEmpty()
           && (!m_store->inspiration()->activeAgent() || answering());
}

QList<JSON> InspirationComposer::modeModels() const
{
    // The models are grouped by mode, so "image" reads the "list" inside the "image" object.
    return m_store->inspiration()->models().obj(m_mode).rows(u"list");
}

bool InspirationComposer::submitEnabled() const
{
    // Only the picture and video modes need a model, because they open the generation sheet. Agent
    // runs and answers go out without one.
    return canSubmit() && (m_mode == u"agent" || answering() || !modeModels().isEmpty());
}

QString InspirationComposer::submitTitle() const
{
    // Tested before busy, so the button keeps "发送补充" for as long as the run is waiting, even
    // during a submission.
    if (answering())
        return QStringLiteral("发送补充");
    if (m_store->inspiration()->busy())
        return QStringLiteral("正在提交…");
    return m_mode == u"agent" ? QStringLiteral("开始创作") : QStringLiteral("设置并生成");
}

QString InspirationComposer::placeholder() const
{
    if (answering())
        return QStringLiteral("补充你的想法…");
    if (m_mode == u"agent")
        return QStringLiteral("写下你的创作想法…");
    if (m_mode == u"image")
        return QStringLiteral("描述画面、主体、风格与光线…");
    return QStringLiteral("描述镜头、动作与视频氛围…");
}

QString InspirationComposer::hint() const
{
    // The first matching reason wins, so an agent at work hides the message about missing models.
    if (m_store->inspiration()->activeAgent() && !answering())
        return QStringLiteral("当前 Agent 正在处理，请完成后继续");
    // An empty list is reported only once loading has ended; while the models are still on their
    // way it says nothing yet.
    if (m_mode != u"agent" && modeModels().isEmpty() && !m_store->inspiration()->loading())
        return QStringLiteral("暂无可用模型，请刷新");
    return {};
}

QString InspirationComposer::counterText() const
{
    // Uses the same count as capText(), so the number shown and the cap agree. The 5000 is written
    // out and has to change together with maxLength.
    return QString::number(Graphemes::count(prompt())) + QStringLiteral("/5000");
}

// Recomputes everything from the current state, so it can be called after any change and in any
// number. It leaves the editor's text alone, which is why capText() can call it from textChanged
// without a loop.
void InspirationComposer::render()
{
    const bool isLocked = locked();
    const bool isAnswering = answering();
    m_modes->setVisible(!isAnswering);
    m_modes->setEnabled(!isLocked);
    // Read-only instead of disabled: the text stays selectable, and the editor keeps the focus
    // that keepTypingHere() may just have given it.
    m_editor->setReadOnly(isLocked);
    m_editor->setPlaceholderText(placeholder());
    // An answer carries only text, so uploading is off while a question is open, as it is once the
    // list has reached maxReferences.
    m_upload->setEnabled(!isLocked && m_refs.size() < maxReferences && !isAnswering);
    m_options->setVisible(m_mode == u"agent" && !isAnswering);
    m_options->setEnabled(!isLocked);
    m_counter->setText(counterText());
    m_submit->setText(submitTitle());
    m_submit->setEnabled(submitEnabled());
    const QString text = hint();
    m_hint->setText(text);
    m_hint->setVisible(!text.isEmpty());
    // Freshly built remove buttons start enabled; this brings them in line with the lock.
    for (QPushButton *button : std::as_const(m_removeButtons))
        button->setEnabled(!isLocked);
}

void InspirationComposer::renderReferences()
{
    QLayoutItem *item;
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. The stretch at the end has no widget, and deleting null does nothing.
    while ((item = m_stripLayout->takeAt(0))) {
        delete item->widget();
        delete item;
    }
    // The pointers refer to buttons that have just been deleted, and render() must not see them.
    m_removeButtons.clear();
    for (int index = 0; index < m_refs.size(); ++index) {
        const JSON &ref = m_refs[index];
        auto *tile = new QWidget(m_strip);
        tile->setFixedWidth(72);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        const QString type = ref.text(u"mediaType");
        if (type == u"image") {
            auto *picture = new Thumbnail(m_images, ref.text(u"url"), 1, false, Thumbnail::ContentMode::fill, tile);
            picture->setFixedSize(72, 72);
            column->addWidget(picture);
        } else {
            // Any type other than image and video gets the note symbol.
            auto *symbol = new SymbolLabel(type == u"video" ? QStringLiteral("film") : QStringLiteral("music.note"),
                                           Brand::soft, 28, tile);
            symbol->setFixedSize(72, 72);
            symbol->setAlignment(Qt::AlignCenter);
            symbol->setObjectName(QStringLiteral("referenceSymbol"));
            column->addWidget(symbol);
        }
        auto *name = captionLabel(QString(), tile);
        // The name is cut to the tile's width; the tooltip keeps it whole.
        name->setText(name->fontMetrics().elidedText(ref.text(u"name"), Qt::ElideRight, 72));
        name->setToolTip(ref.text(u"name"));
        column->addWidget(name);
        auto *remove = new QPushButton(QStringLiteral("移除"), tile);
        remove->setObjectName(QStringLiteral("removeReference"));
        remove->setAccessibleName(QStringLiteral("移除 ") + ref.text(u"name"));
        remove->setFlat(true);
        remove->setFont(Fonts::caption());
        Tones::apply(remove, Tone::green);
        remove->setProperty("kitButton", QStringLiteral("link")); // a text action: the kit's link look
        // The button remembers its position, which stays right because the strip is rebuilt after
        // each change: with three references, removing index 1 gives the former third one a new
        // button with index 1.
        connect(remove, &QPushButton::clicked, this, [this, index] {
            if (index < m_refs.size()) {
                m_refs.removeAt(index);
                renderReferences();
                render();
            }
        });
        column->addWidget(remove);
        m_stripLayout->addWidget(tile);
        m_removeButtons.append(remove);
    }
    m_stripLayout->addStretch(1);
    // The strip's parent is the viewport and the next one up is the scroll area, so without
    // references the whole 128-pixel row disappears.
    m_strip->parentWidget()->parentWidget()->setVisible(!m_refs.isEmpty());
}

void InspirationComposer::addReference(const JSON &item)
{
    if (std::none_of(m_refs.cbegin(), m_refs.cend(), [&](const JSON &ref) { return sameURL(ref, item); })) {
        m_refs.append(item);
        renderReferences();
        render();
    }
    // Shown for a duplicate too: the work is among the references either way.
    setNotice(QStringLiteral("已加入参考素材"));
}

void InspirationComposer::consumeAssetDraft()
{
    const std::optional<JSON> draft = m_store->assetDraft();
    if (!draft)
        return;
    // Taken out of the store before use, so one draft is added once. The local copy stays valid.
    m_store->setAssetDraft(std::nullopt);
    addReference(*draft);
}

void InspirationComposer::addUploaded(MediaKind kind, const QString &url)
{
    const QString mediaType = kind == MediaKind::video ? QStringLiteral("video")
                              : kind == MediaKind::audio ? QStringLiteral("audio")
                                                         : QStringLiteral("image");
    const QString word = kind == MediaKind::video ? QStringLiteral("视频")
                         : kind == MediaKind::audio ? QStringLiteral("音频")
                                                    : QStringLiteral("图片");
    // The number counts references of all kinds: a picture uploaded after one video and one audio
    // file is named "参考图片 3".
    m_refs.append(JSON::object({{"url", url}, {"mediaType", mediaType},
                                {"name", QStringLiteral("参考") + word + QStringLiteral(" ") + QString::number(m_refs.size() + 1)}}));
    renderReferences();
    render();
}

void InspirationComposer::upload(MediaKind kind, LocalFile file)
{
    if (m_store->busy()) {
        // Picked while something else runs: dropped, and its private copy with it.
        file.cleanup();
        return;
    }
    QPointer<InspirationComposer> self(this);
    // Taken when the upload starts, to be compared with the store's state when the address
    // arrives.
    const Staleness asked = m_store->staleness();
    m_store->upload(std::move(file), QStringLiteral("open-gen"), QString(), this, [self, asked, kind](QString url) {
        // An upload that outlived its workspace or session must not leak into the next one.
        if (!self || asked.isStale(self->m_store->staleness()))
            return;
        self->addUploaded(kind, url);
    });
}

void InspirationComposer::submit()
{
    InspirationStore *state = m_store->inspiration();
    // Has to run before the send: once the store is busy, render() disables the button, and its
    // focus could no longer be noticed. The picture and video modes are left out because a sheet
    // opens for them.
    if (answering() || m_mode == u"agent")
        keepTypingHere();
    // Tested ahead of the mode, so an open question gets its answer even if a picture or video
    // mode was selected before.
    if (answering()) {
        // The text stays in the editor until the store calls back.
        if (const std::optional<JSON> run = state->activeAgent())
            state->agentAction(*run, QStringLiteral("answer"), prompt(), this, [this] { setPrompt(QString()); });
        return;
    }
    if (m_mode != u"agent") {
        openGeneration();
        return;
    }
    // The chosen options are the base, or an empty object if none are set. The prompt and
    // references are written afterwards, so the composer's own values replace any under those two
    // keys.
    JSON input = m_agentOptions.isObject() ? m_agentOptions : JSON::object();
    input.set(QStringLiteral("prompt"), prompt());
    input.set(QStringLiteral("references"), JSON::list(m_refs));
    state->submit(QStringLiteral("agent"), input, this, [this] {
        setPrompt(QString());
        setReferences({});
    });
}

void InspirationComposer::keepTypingHere()
{
    // "开始创作" is disabled for the send's round trip and stays so until something is typed
    // again: the user goes on in the field, as after Ctrl+Return there.
    if (m_submit->hasFocus())
        m_editor->setFocus(Qt::OtherFocusReason);
}

void InspirationComposer::resetForWorkspace()
{
    // Clears what belongs to one workspace: text, references and agent options. The selected mode
    // is kept.
    setPrompt(QString());
    setReferences({});
    m_agentOptions = JSON::object();
}

void InspirationComposer::openOptions()
{
    // A click while the sheet is already open does nothing.
    if (m_optionsSheet)
        return;
    // The sheet is given the current options and hands changed ones back through its callback.
    // They are only stored, and take effect with the next agent submission.
    InspirationStore *state = m_store->inspiration();
    // The composer owns it: the sheet closes with the screen (a sign-out deletes it).
    m_optionsSheet = new AgentOptionsSheet(state->models(), state->skills(), m_agentOptions,
                                           [this](JSON options) { m_agentOptions = std::move(options); }, this);
    m_optionsSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_optionsSheet->open();
}

void InspirationComposer::openGeneration()
{
    if (m_generation)
        return;
    GenerationInputs inputs;
    // Only the models of the selected mode; submitEnabled() has already required at least one.
    inputs.models = modeModels();
    inputs.initialPrompt = prompt();
    inputs.initialReferences = m_refs;
    inputs.allowProjectMaterials = false;
    // The sheet stays open after its submit button is pressed, and the callback below closes it
    // with accept() when the store reports back.
    inputs.closeOnSubmit = false;
    inputs.uploadKind = [](MediaKind) { return QStringLiteral("open-gen"); };
    QPointer<InspirationComposer> self(this);
    // Edits made in the sheet flow back into the composer, so closing it without submitting loses
    // nothing. The text passes through setPrompt() and so through the length cap.
    inputs.onReferenceEdit = [self](QString text, QList<JSON> references) {
        if (!self)
            return;
        self->setPrompt(text);
        self->setReferences(std::move(references));
    };
    // Checks self twice: once when the sheet submits and again when the store answers, since the
    // composer may be deleted in between.
    inputs.submit = [self](JSON body) {
        if (!self)
            return;
        self->m_store->inspiration()->submit(self->m_mode, body, self, [self] {
            if (!self)
                return;
            // The sheet may have been closed while the request was running, so it is tested before
            // accept(). The prompt and references are cleared in either case.
            if (self->m_generation)
                self->m_generation->accept();
            self->setPrompt(QString());
            self->setReferences({});
        });
    };
    m_generation = new GenerationSheet(m_store, m_images, std::move(inputs), this);
    m_generation->setAttribute(Qt::WA_DeleteOnClose);
    m_generation->open();
}
