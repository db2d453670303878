/*
 * Runs the workspace of one episode: a script tab, a storyboard tab and a video tab above one
 * shared page model. Reading goes one way, from the model's signals through refresh() into the
 * widgets. Writing goes through the store, by act() for edits and extractions and by uploadVideo()
 * for the finished video, and a completed write reloads the page instead of patching what is
 * shown. Store signals update the banner and the enabled states separately. The storyboard saver
 * is shared with the batch card, which displays its progress while saveAll() starts it.
 */
#include "ui/projects/EpisodeView.h"

#include "core/InputError.h"
#include "core/rules/Storyboards.h"
#include "store/AppStore.h"
#include "store/PageKeys.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/media/MediaPreview.h"
#include "ui/kit/media/NativePlayer.h"
#include "ui/kit/page/KeyedRows.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/projects/BatchDownloadCard.h"
#include "ui/projects/ScrollColumn.h"
#include "ui/kit/controls/SegmentedPicker.h"
#include "ui/projects/StoryboardCard.h"
#include "ui/projects/StoryboardSaver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::headline());
    Tones::apply(label, Tone::text);
    return label;
}

// Each path is both the action sent to the store and the key by which updateEnabled() asks whether
// that action's outcome is still unconfirmed. Both uses must have the same string, which is why
// the paths are constants.
const QString materialExtraction = QStringLiteral("workspace/materials/extract-episode");
const QString storyboardExtraction = QStringLiteral("workspace/storyboards/extract");

FormField field(const QString &key, const QString &label, const QString &initial, bool multiline)
{
    FormField field;
    field.key = key;
    field.label = label;
    field.initial = initial;
    field.multiline = multiline;
    // Set for each field built here, so both the title and the content of the script form are
    // mandatory.
    field.required = true;
    return field;
}

} // namespace

EpisodeView::EpisodeView(PageContext &context, Route route, std::chrono::milliseconds interval, QWidget *parent)
    : QWidget(parent), m_context(context), m_store(context.store()), m_page(new PageModel(std::move(route), this)),
      m_saver(StoryboardSaver::create(&context.store()->settings())), m_sheets(new SheetPresenter(this)),
      m_confirmation(new ConfirmationAlert(this)), m_picker(new MediaPicker(this))
{
    setObjectName(QStringLiteral("episodeView"));
    // With no data yet, titleText() falls back to its general title, so the window has a name
    // before the first load.
    setWindowTitle(titleText(JSON::object()));
    const ScrollColumn body = ScrollColumn::make(this, 16);
    body.scroll->setObjectName(QStringLiteral("episodeScroll"));
    body.column->addWidget(new PageStatus(m_page, context.pages(), body.content));

    m_loadedContent = new QWidget(body.content);
    auto *loaded = new QVBoxLayout(m_loadedContent);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(16);
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    m_title = new ElidedLabel(QString(), 2, m_loadedContent);
    m_title->setObjectName(QStringLiteral("episodeHeader"));
    m_title->setFont(Fonts::weighted(Fonts::title2(), QFont::DemiBold));
    Tones::apply(m_title, Tone::text);
    m_badge = new StatusBadge({}, m_loadedContent);
    header->addWidget(m_title);
    header->addWidget(m_badge, 0, Qt::AlignLeft);
    m_banner = new TaskBanner(JSON::object(), m_loadedContent);
    m_banner->setObjectName(QStringLiteral("episodeBanner"));
    connect(m_banner, &TaskBanner::refreshRequested, this, &EpisodeView::reload);
    m_tabs = new SegmentedPicker({{QStringLiteral("script"), QStringLiteral("剧本")},
                                  {QStringLiteral("boards"), QStringLiteral("分镜")},
                                  {QStringLiteral("video"), QStringLiteral("成片")}},
                                 m_tab, m_loadedContent);
    m_tabs->setObjectName(QStringLiteral("episodeTabs"));
    m_tabs->setAccessibleName(QStringLiteral("内容"));
    connect(m_tabs, &SegmentedPicker::chosen, this, &EpisodeView::setTab);
    // The three builders create the widgets that setTab(), refresh() and updateEnabled() use
    // without null checks, and m_batch, which is connected further down. They have to run before
    // all of that.
    m_scriptTab = buildScriptTab(m_loadedContent);
    m_boardsTab = buildBoardsTab(m_loadedContent);
    m_videoTab = buildVideoTab(m_loadedContent);
    loaded->addLayout(header);
    loaded->addWidget(m_banner);
    loaded->addWidget(m_tabs, 0, Qt::AlignLeft);
    loaded->addWidget(m_scriptTab);
    loaded->addWidget(m_boardsTab);
    loaded->addWidget(m_videoTab);
    body.column->addWidget(m_loadedContent);
    body.column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body.scroll);

    auto *lifecycle = new PageLifecycle(this, m_page, context.pages(), context.activity(), interval);
    lifecycle->enablePullToRefresh(body.scroll);
    // The picker's media kind is ignored because this page asks it for videos alone.
    connect(m_picker, &MediaPicker::picked, this, [this](MediaKind, LocalFile file) { uploadVideo(file); });
    connect(m_page, &PageModel::dataChanged, this, &EpisodeView::refresh);
    connect(m_page, &PageModel::loadedChanged, this, &EpisodeView::refresh);
    connect(m_store, &AppStore::receiptsChanged, this, &EpisodeView::showTask);
    // Receipts matter for the buttons too, not just for the banner: they can change whether an
    // extraction's outcome is unconfirmed.
    connect(m_store, &AppStore::receiptsChanged, this, &EpisodeView::updateEnabled);
    connect(m_store, &AppStore::busyChanged, this, &EpisodeView::updateEnabled);
    connect(m_batch, &BatchDownloadCard::saveRequested, this, &EpisodeView::saveAll);
    // Applies the initial tab through the same path as a user's choice, so that the other two tabs
    // start hidden; the layout alone would show all three.
    setTab(m_tab);
    refresh();
}

// Defined here because the header need not know the full KeyedRows type that the member
// std::unique_ptr has to delete.
EpisodeView::~EpisodeView() = default;

// Builds the script card and the materials card. It only creates and connects; texts and enabled
// states come later from refresh(), so the script label is still empty when this returns.
QWidget *EpisodeView::buildScriptTab(QWidget *parent)
{
    auto *tab = new QWidget(parent);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *scriptCard = new SurfaceCard(12, tab);
    auto *top = new QHBoxLayout;
    top->addWidget(heading(QStringLiteral("剧集剧本"), scriptCard), 1);
    m_edit = new SecondaryButton(QStringLiteral("编辑"), false, scriptCard);
    m_edit->setObjectName(QStringLiteral("editScript"));
    connect(m_edit, &QPushButton::clicked, this, &EpisodeView::edit);
    top->addWidget(m_edit);
    m_script = new QLabel(scriptCard);
    m_script->setObjectName(QStringLiteral("scriptText"));
    m_script->setWordWrap(true);
    m_script->setFont(Fonts::body());
    m_script->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Tones::apply(m_script, Tone::text);
    scriptCard->content()->addLayout(top);
    scriptCard->content()->addWidget(m_script);

    auto *materialsCard = new SurfaceCard(12, tab);
    materialsCard->content()->addWidget(heading(QStringLiteral("素材与制作"), materialsCard));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_materials = new SecondaryButton(QStringLiteral("本集素材"), false, materialsCard);
    m_materials->setObjectName(QStringLiteral("episodeMaterials"));
    // The route is read from the page at click time; push() does the busy check.
    connect(m_materials, &QPushButton::clicked, this, [this] {
        push(Route(Screen::materials, m_page->route().project, m_page->route().episode));
    });
    m_extractMaterials = new SecondaryButton(QStringLiteral("提取素材"), false, materialsCard);
    m_extractMaterials->setObjectName(QStringLiteral("extractMaterials"));
    connect(m_extractMaterials, &QPushButton::clicked, this,
            [this] { confirmExtraction(materialExtraction); });
    row->addWidget(m_materials);
    row->addWidget(m_extractMaterials);
    row->addStretch(1);
    materialsCard->content()->addLayout(row);
    layout->addWidget(scriptCard);
    layout->addWidget(materialsCard);
    return tab;
}

// Stacks the count, the error card, the batch card, the empty note and the card list in a fixed
// order. All of them always exist, and refresh() chooses among them by visibility.
QWidget *EpisodeView::buildBoardsTab(QWidget *parent)
{
    auto *tab = new QWidget(parent);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto *top = new QHBoxLayout;
    m_boardCount = heading({}, tab);
    m_boardCount->setObjectName(QStringLiteral("storyboardCount"));
    m_extractBoards = new SecondaryButton(QStringLiteral("提取分镜"), false, tab);
    m_extractBoards->setObjectName(QStringLiteral("extractStoryboards"));
    connect(m_extractBoards, &QPushButton::clicked, this,
            [this] { confirmExtraction(storyboardExtraction); });
    top->addWidget(m_boardCount, 1);
    top->addWidget(m_extractBoards);
    layout->addLayout(top);

    auto *errorCard = new SurfaceCard(12, tab);
    m_boardsError = errorCard;
    m_boardsErrorText = new ErrorText({}, errorCard);
    auto *retry = new SecondaryButton(QStringLiteral("重试"), false, errorCard);
    retry->setObjectName(QStringLiteral("retryStoryboards"));
    connect(retry, &QPushButton::clicked, this, &EpisodeView::reload);
    errorCard->content()->addWidget(m_boardsErrorText);
    errorCard->content()->addWidget(retry, 0, Qt::AlignLeft);
    // The card gets the page's own saver, so the progress it shows belongs to the run that
    // saveAll() starts.
    m_batch = new BatchDownloadCard(m_store, m_saver, tab);
    m_boardsEmpty = new EmptyState(QStringLiteral("暂无分镜"), QStringLiteral("提取分镜后，在这里逐个制作视频。"),
                                   QStringLiteral("folder"), tab);
    layout->addWidget(errorCard);
    layout->addWidget(m_batch);
    layout->addWidget(m_boardsEmpty);

    auto *cardHost = new QWidget(tab);
    cardHost->setObjectName(QStringLiteral("storyboardList"));
    cardHost->setAccessibleName(QStringLiteral("分镜"));
    auto *cards = new QVBoxLayout(cardHost);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(16);
    // Takes one function that creates a card and one that updates it. A board that is still in the
    // list after a reload keeps its card and merely receives new data through setBoard().
    m_boards = std::make_unique<KeyedRows>(
        cards, nullptr,
        [this, cardHost](const JSON &board) -> QWidget * {
            auto *card = new StoryboardCard(m_store, board, cardHost);
            connect(card, &StoryboardCard::playRequested, this, [this](const QString &url, const QString &title) {
                MediaPreview::present(*m_sheets, PreviewMedia{url, title, true}, m_context.images(), {});
            });
            // The card reports the id of its storyboard; project and episode come from this page,
            // and together they make up the full route.
            connect(card, &StoryboardCard::openRequested, this, [this](const QString &id) {
                push(Route(Screen::storyboard, m_page->route().project, m_page->route().episode, id));
            });
            return card;
        },
        [](QWidget *card, const JSON &board) { static_cast<StoryboardCard *>(card)->setBoard(board); });
    m_boards->exposeAsList();
    layout->addWidget(cardHost);
    return tab;
}

QWidget *EpisodeView::buildVideoTab(QWidget *parent)
{
    auto *card = new SurfaceCard(12, parent);
    // The layout is kept because showVideo() inserts and removes the player in it while the page
    // lives.
    m_videoLayout = card->content();
    m_videoLayout->addWidget(heading(QStringLiteral("最终成片"), card));
    m_videoEmpty = new EmptyState(QStringLiteral("成片待上传"), QStringLiteral("完成剪辑后上传本集视频。"),
                                  QStringLiteral("film"), card);
    m_upload = new ActionButton(QStringLiteral("上传成片"), QStringLiteral("square.and.arrow.up"), false, card);
    m_upload->setObjectName(QStringLiteral("uploadVideo"));
    connect(m_upload, &QPushButton::clicked, this, [this] {
        // Checked before the picker opens, so the user does not choose a file that cannot be sent.
        // uploadVideo() checks again, as the store may become busy while the picker is open.
        if (!m_store->busy())
            m_picker->request(MediaKind::video);
    });
    m_videoLayout->addWidget(m_videoEmpty);
    m_videoLayout->addWidget(m_upload, 0, Qt::AlignLeft);
    return card;
}

QString EpisodeView::titleText(const JSON &episode)
{
    const QString title = episode.text(u"title");
    return title.isEmpty() ? QStringLiteral("剧集制作") : title;
}

// Returns nullopt when a list cannot be trusted to be complete: the storyboards failed to load, or
// storyboardDownloads() rejected them with an InputError. An empty optional thus differs from an
// empty list, and both refresh() and saveAll() rely on that to refuse the batch.
std::optional<QList<StoryboardDownload>> EpisodeView::downloads(const JSON &episode)
{
    if (!episode.text(PageKeys::storyboardsError).isEmpty())
        return std::nullopt;
    try {
        return storyboardDownloads(episode.id(), episode.obj(PageKeys::storyboards).rows(u"list"));
    } catch (const InputError &) {
        return std::nullopt;
    }
}

QList<QWidget *> EpisodeView::storyboardCards() const
{
    return m_boards->rows();
}

NativePlayer *EpisodeView::player() const
{
    return m_player;
}

// Shows exactly one of the three tab widgets. Any name other than "boards" or "video" falls back
// to the script tab, so an unknown value cannot leave the page blank.
void EpisodeView::setTab(const QString &tab)
{
    m_tab = tab;
    m_tabs->setSelection(tab);
    m_boardsTab->setVisible(tab == u"boards");
    m_videoTab->setVisible(tab == u"video");
    m_scriptTab->setVisible(tab != u"boards" && tab != u"video");
    // The player depends on the tab: leaving the video tab destroys it, and entering the tab
    // creates it if there is a video.
    showVideo();
}

// Projects the whole model onto the widgets and is safe to repeat, since it keeps nothing from the
// previous call. It handles the state before loading as well, with the content hidden and the card
// list emptied.
void EpisodeView::refresh()
{
    const JSON &data = m_page->data();
    const bool loaded = m_page->loaded();
    setWindowTitle(titleText(data));
    m_loadedContent->setVisible(loaded);
    m_title->setText(titleText(data));
    // The badge follows the presence of a finished video, not a status field: an episode without a
    // videoUrl is in production, one with it is completed.
    m_badge->setValue(data.text(u"videoUrl").isEmpty() ? QStringLiteral("production") : QStringLiteral("completed"));
    const QString content = data.text(u"content");
    m_script->setText(content.isEmpty() ? QStringLiteral("暂无剧本内容，请点击编辑添加。") : content);

    const QString error = data.text(PageKeys::storyboardsError);
    const QList<JSON> boards = data.obj(PageKeys::storyboards).rows(u"list");
    m_boardCount->setText(QStringLiteral("分镜 %1 个").arg(boards.size()));
    m_boardsError->setVisible(!error.isEmpty());
    m_boardsErrorText->setText(error);
    m_batch->setVisible(!boards.isEmpty());
    // The empty note is held back when there is an error, because an empty list then means that
    // loading failed and not that there are no storyboards.
    m_boardsEmpty->setVisible(boards.isEmpty() && error.isEmpty());
    m_boards->apply(loaded ? boards : QList<JSON>());
    const std::optional<QList<StoryboardDownload>> list = downloads(data);
    // Gives the saver the current list so that its counts, and with them the batch card's caption,
    // match the page before any run is started. Without a usable list the earlier summary stays
    // and the button is disabled instead.
    if (loaded && list)
        m_saver->summarize(*list);
    m_batch->setDownloadable(list.has_value());
    showVideo();
    showTask();
    updateEnabled();
}

// Called from refresh() and whenever receipts change. The task is worked out from the store and
// the page data together, and before loading there is none to show.
void EpisodeView::showTask()
{
    const std::optional<JSON> task =
        m_page->loaded() ? m_store->currentTask(m_page->route(), m_page->data()) : std::nullopt;
    m_banner->setVisible(task.has_value());
    if (task)
        m_banner->setTask(*task);
}

// The player exists only while the video tab shows a video, so a page never holds a media
// pipeline the user cannot see.
void EpisodeView::showVideo()
{
    const QString url = m_page->data().text(u"videoUrl");
    const bool wanted = m_tab == u"video" && !url.isEmpty();
    // An existing player goes in two cases: it is no longer wanted, or the address changed. With
    // the same address on the same tab it survives the regular refreshes, so polling does not
    // restart the video.
    if (m_player && (!wanted || url != m_playerURL)) {
        m_player->hide();
        m_player->deleteLater();
        // Clearing the pointer lets the next block build the replacement in the same call when the
        // address has changed.
        m_player = nullptr;
    }
    if (wanted && !m_player) {
        // The second argument is false here, whereas EpisodeVideoCard::play() passes true to start
        // at once: this player appears through a tab change or a reload, not through a press on
        // play.
        m_player = new NativePlayer(url, false, std::nullopt, m_videoTab);
        m_player->setObjectName(QStringLiteral("episodePlayer"));
        // Index 0 is the card's heading, so the player lands right below it and above the empty
        // note and the upload button.
        m_videoLayout->insertWidget(1, m_player);
        m_playerURL = url;
    }
    // Depends on the address alone, not on the tab, so the note is already right when the user
    // switches over.
    m_videoEmpty->setVisible(url.isEmpty());
}

// Collects all enabling rules in one place. A busy store disables all five controls, and each
// extraction has an extra condition of its own: an unconfirmed material extraction blocks only its
// own button and leaves the storyboard one usable.
void EpisodeView::updateEnabled()
{
    const bool busy = m_store->busy();
    for (QWidget *control : {static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_materials),
                             static_cast<QWidget *>(m_upload)})
        control->setEnabled(!busy);
    // A charged extraction whose outcome is unknown waits for the page to be read again.
    const Route &route = m_page->route();
    m_extractMaterials->setEnabled(!busy && !m_store->outcomeUnconfirmed(route, materialExtraction));
    m_extractBoards->setEnabled(!busy && !m_store->outcomeUnconfirmed(route, storyboardExtraction));
}

// Shared by the banner, the retry button and the callbacks of finished writes, so each of them
// refreshes the page by the same route.
void EpisodeView::reload()
{
    m_page->startReload(m_context.pages());
}

// Every navigation from this page passes through here, which is where the busy rule is enforced.
// The path is copied, extended by one route and handed back whole.
void EpisodeView::push(const Route &route)
{
    if (m_store->busy())
        return;
    QList<Route> path = m_store->projectPath();
    path.append(route);
    m_store->setProjectPath(path);
}

// Opens a form filled with the script as currently loaded. The initial values are copies, so a
// reload behind the open sheet does not alter what the user is typing.
void EpisodeView::edit()
{
    const JSON &data = m_page->data();
    NativeForm form;
    form.title = QStringLiteral("编辑剧本");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {field(QStringLiteral("title"), QStringLiteral("标题"), data.text(u"title"), false),
                   field(QStringLiteral("content"), QStringLiteral("内容"), data.text(u"content"), true)};
    // The submit function may be called long after this method has returned, so it holds a guarded
    // pointer; if the page is gone by then, it does nothing.
    QPointer<EpisodeView> self(this);
    form.submit = [self](JSON values) {
        if (!self)
            return;
        // The episode id comes from the page's route and the two texts from the form, giving one
        // body with episodeId, title and content.
        const JSON body = JSON::object({{QStringLiteral("episodeId"), JSON(self->m_page->route().episode)}})
                              .merging({{QStringLiteral("title"), values[u"title"]},
                                        {QStringLiteral("content"), values[u"content"]}});
        self->act(QStringLiteral("workspace/episodes/update"), body, JSON::object());
    };
    // The form is captured by value because the builder function can run or live on after this
    // local variable is gone. The form's own id identifies the sheet to the presenter.
    m_sheets->present(
        form.id.toString(), [form](QWidget *parent) { return new FormSheet(form, parent); }, {});
}

// Serves both extractions: the path decides the wording and is then also the action that is sent.
// Any path other than the material one gets the storyboard texts, so a third kind would need its
// own case here.
void EpisodeView::confirmExtraction(const QString &path)
{
    const bool materials = path == materialExtraction;
    ConfirmRequest request;
    request.title = materials ? QStringLiteral("提取素材") : QStringLiteral("提取分镜");
    request.message = materials ? QStringLiteral("将调用文本模型从本集剧本中提取角色、场景和道具，并消耗积分。")
                                : QStringLiteral("将调用文本模型生成本集分镜，并消耗积分。");
    request.confirmLabel = QStringLiteral("确认");
    // The data on screen when asked goes with the request.
    const JSON data = m_page->data();
    const JSON body = JSON::object({{QStringLiteral("episodeId"), JSON(m_page->route().episode)}});
    QPointer<EpisodeView> self(this);
    // Everything the request needs is captured now, so a reload while the question is open cannot
    // change what the user agreed to. Nothing is sent until the action runs, and then only if the
    // page still exists.
    request.action = [self, path, body, data] {
        if (self)
            self->act(path, body, data);
    };
    m_confirmation->present(request, {});
}

// Common way out for edits and extractions: sends the body for this page's route and reloads on
// completion, so the page shows the stored result. `data` is the page state the request was based
// on; edit() passes an empty object.
void EpisodeView::act(const QString &path, JSON body, JSON data)
{
    QPointer<EpisodeView> self(this);
    m_store->action(path, std::move(body), m_page->route(), std::move(data), this, [self](JSON) {
        if (self)
            self->reload();
    });
}

// Works in two steps, first uploading the file and then registering the returned address with the
// episode. Each callback checks for itself which objects are still alive.
void EpisodeView::uploadVideo(LocalFile file)
{
    if (m_store->busy()) {
        // The file was handed over to this method, so on the early return it has to be cleaned up
        // here; no upload will take it on.
        file.cleanup();
        return;
    }
    // The upload and its registration are one piece of the user's work: the registration follows
    // even when the page went away meanwhile, as long as the session and workspace are the same.
    QPointer<EpisodeView> self(this);
    QPointer<AppStore> store(m_store);
    // Route and staleness are copied before the upload starts. The callback must neither read them
    // from a page that may be gone nor compare against a session that has already changed.
    const Route route = m_page->route();
    const Staleness asked = m_store->staleness();
    // The store, not the page, is passed as the context object, so that the callback is not tied
    // to the page's lifetime.
    m_store->upload(file, QStringLiteral("episodes-video"), route.project, m_store,
                    [self, store, route, asked](QString address) {
                        // The staleness taken at the start is compared with the present one: after
                        // a switch of session or workspace the address must not be registered
                        // under the new one. The store pointer is tested first because the
                        // comparison reads from it.
                        if (!store || asked.isStale(store->staleness()))
                            return;
                        const JSON body = JSON::object({{QStringLiteral("episodeId"), JSON(route.episode)},
                                                        {QStringLiteral("videoUrl"), JSON(address)}});
                        store->action(QStringLiteral("workspace/episodes/upload-video"), body, route, JSON::object(),
                                      self.data(), [self](JSON) {
                                          // Only this last step needs the page. If it was closed,
                                          // the video is still registered and there is simply
                                          // nothing to reload.
                                          if (self)
                                              self->reload();
                                      });
                    });
}

// Builds the list again from the current data rather than reusing the one from the last refresh().
// The test for an active run keeps a second request from starting over one in progress.
void EpisodeView::saveAll()
{
    const std::optional<QList<StoryboardDownload>> list = downloads(m_page->data());
    if (!list || m_saver->active())
        return;
    const QString title = m_page->data().text(u"title");
    // The episode title goes along as the name for the saved videos, and an untitled episode uses
    // a general word so that the name is not empty.
    m_saver->start(*list, title.isEmpty() ? QStringLiteral("剧集") : title);
}
