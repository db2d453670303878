/*
 * Shows one material in two tabs, its current picture with the texts and its versions, and sends
 * uploads, generations and main-version choices to the store. The page's data comes from m_model
 * and the current task from the store; render() draws from both and runs when either signals or
 * the tab changes. Actions do not edit the widgets: they give the store a callback that reloads
 * the page, and the new data returns through render(). A generation passes from openGeneration()
 * through the sheet's form to submit().
 */
#include "ui/production/MaterialDetailView.h"

#include "core/rules/ProductionRequests.h"
#include "core/rules/Tasks.h"
#include "store/AppStore.h"
#include "store/PageKeys.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/ThumbnailButton.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/media/MediaPreview.h"
#include "ui/kit/media/PreviewMedia.h"
#include "ui/kit/page/KeyedRows.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/GenerationSheet.h"
#include "ui/production/MaterialVersionCard.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

namespace {

QLabel *headline(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::headline());
    Tones::apply(label, Tone::text);
    return label;
}

QLabel *mutedText(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Labels cannot be selected by default; this lets the user copy the description and the
    // prompt.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Tones::apply(label, Tone::muted);
    return label;
}

// Any other status, an empty string included, counts as not running. render() relies on that when
// there is no task.
bool isRunning(const QString &status)
{
    return status == u"submitting" || status == u"pending" || status == u"processing";
}

} // namespace

// The model is made from m_route because route has already been moved from at that point. This
// holds only while m_route is declared before m_model, since members are initialised in
// declaration order.
MaterialDetailView::MaterialDetailView(PageContext &context, Route route, QWidget *parent,
                                       std::chrono::milliseconds pollInterval)
    : QWidget(parent), m_context(context), m_route(std::move(route)), m_model(new PageModel(m_route, this)),
      m_lifecycle(new PageLifecycle(this, m_model, context.pages(), context.activity(), pollInterval)),
      m_presenter(new SheetPresenter(this)), m_picker(new MediaPicker(this)),
      m_scaffold(this, m_model, m_lifecycle, context.pages(),
                 {QStringLiteral("materialHeading"), QStringLiteral("materialTabs"), QStringLiteral("materialScroll"),
                  m_tab, 16})
{
    setObjectName(QStringLiteral("materialDetailView"));
    setWindowTitle(QStringLiteral("素材详情"));
    connect(m_scaffold.tabs(), &ChipTabs::chosen, this, &MaterialDetailView::setTab);
    QWidget *loaded = m_scaffold.loaded();

    // m_details and m_versions both sit in the scaffold's content for the life of the page;
    // render() shows one and hides the other, so switching tabs rebuilds nothing.
    m_details = new QWidget(loaded);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(16);
    auto *pictureCard = new SurfaceCard(12, m_details);
    m_picture = new ThumbnailButton(context.images(), 1.3, true, Thumbnail::ContentMode::fit, pictureCard);
    m_picture->setObjectName(QStringLiteral("currentPicture"));
    m_picture->setAccessibleName(QStringLiteral("当前画面"));
    // Reads the model at the time of the click, so the preview shows the latest loaded picture and
    // not the one known when the button was made.
    connect(m_picture, &QAbstractButton::clicked, this, [this] {
        preview(mainVersion(m_model->data()).text(u"imageUrl"), m_model->data().text(u"name"));
    });
    pictureCard->content()->addWidget(m_picture);
    auto *pictureRow = new QHBoxLayout;
    auto *current = new QLabel(QStringLiteral("当前画面"), pictureCard);
    Tones::apply(current, Tone::muted);
    m_upload = new SecondaryButton(QStringLiteral("上传图片"), false, pictureCard);
    m_upload->setObjectName(QStringLiteral("uploadPicture"));
    SymbolBinding::bind(m_upload, {QStringLiteral("square.and.arrow.up"), Brand::text, 14, Brand::muted});
    // The click only opens the picker for images; the chosen file arrives later in picked().
    connect(m_upload, &QPushButton::clicked, this, [this] { m_picker->request(MediaKind::image); });
    connect(m_picker, &MediaPicker::picked, this, &MaterialDetailView::picked);
    pictureRow->addWidget(current);
    pictureRow->addStretch(1);
    pictureRow->addWidget(m_upload);
    pictureCard->content()->addLayout(pictureRow);
    details->addWidget(pictureCard);
    auto *descriptionCard = new SurfaceCard(12, m_details);
    descriptionCard->content()->addWidget(headline(QStringLiteral("素材描述"), descriptionCard));
    m_description = mutedText(descriptionCard);
    m_description->setObjectName(QStringLiteral("materialDescription"));
    descriptionCard->content()->addWidget(m_description);
    details->addWidget(descriptionCard);
    auto *promptCard = new SurfaceCard(12, m_details);
    promptCard->content()->addWidget(headline(QStringLiteral("生成提示词"), promptCard));
    m_prompt = mutedText(promptCard);
    m_prompt->setObjectName(QStringLiteral("materialPrompt"));
    promptCard->content()->addWidget(m_prompt);
    details->addWidget(promptCard);
    m_scaffold.content()->addWidget(m_details);

    m_versions = new QWidget(loaded);
    m_versions->setObjectName(QStringLiteral("materialVersions"));
    m_versions->setAccessibleName(QStringLiteral("版本记录")); // as its tab reads
    m_versionsLayout = new QVBoxLayout(m_versions);
    m_versionsLayout->setContentsMargins(0, 0, 0, 0);
    m_versionsLayout->setSpacing(16);
    m_versionsEmpty = new EmptyState(QStringLiteral("暂无版本"), QStringLiteral("生成或上传后，图片会保存在这里。"),
                                     QStringLiteral("photo.stack"), m_versions);
    m_versionsLayout->addWidget(m_versionsEmpty);
    // Cards stay by id across polls, keeping focus and scroll position.
    m_cards = std::make_unique<KeyedRows>(
        m_versionsLayout, KeyedRows::Key(),
        [this](const JSON &) -> QWidget * {
            // The card is made without looking at the version: its signals are connected once
            // here, and the update function below fills it in.
            auto *card = new MaterialVersionCard(m_context.images(), m_versions);
            connect(card, &MaterialVersionCard::preview, this,
                    [this](const QString &url) { preview(url, QStringLiteral("素材版本")); });
            connect(card, &MaterialVersionCard::makeMain, this, &MaterialDetailView::makeMain);
            return card;
        },
        [this](QWidget *row, const JSON &version) {
            // Which version is main, and whether the store is busy, are not part of a row's own
            // data. When the main version moves from A to B, both cards must change although
            // neither version did, so updates are requested for every row.
            const bool inUse = version.id() == mainVersion(m_model->data()).id();
            static_cast<MaterialVersionCard *>(row)->display(version, inUse, m_context.store()->busy());
        },
        1, KeyedRows::Updates::everyRow);
    m_cards->exposeAsList();
    m_scaffold.content()->addWidget(m_versions);

    m_primary = new ActionButton(QStringLiteral("生成图片"), QStringLiteral("sparkles"), true,
                                 m_scaffold.bar()->parentWidget());
    m_primary->setObjectName(QStringLiteral("generatePicture"));
    connect(m_primary, &QPushButton::clicked, this, &MaterialDetailView::openGeneration);
    m_scaffold.bar()->addWidget(m_primary);

    AppStore *store = context.store();
    connect(m_model, &PageModel::dataChanged, this, &MaterialDetailView::render);
    connect(m_model, &PageModel::loadedChanged, this, &MaterialDetailView::render);
    // One loop can connect both signals only because they share a signature; a signal with other
    // parameters needs its own connect(). render() is where currentTask() and busy() are read, so
    // without these connections the page would miss changes in the store.
    for (auto signal : {&AppStore::busyChanged, &AppStore::receiptsChanged})
        connect(store, signal, this, &MaterialDetailView::render);
    // Draws the page before its data has arrived. The generate button stays disabled as long as
    // loaded() is false.
    render();
}

// Defined here, where KeyedRows is a complete type, because destroying m_cards through its
// unique_ptr needs the full definition.
MaterialDetailView::~MaterialDetailView() = default;

// The same presenter also shows picture previews, so the cast returns null when another sheet, or
// none, is open.
GenerationSheet *MaterialDetailView::generationSheet() const
{
    return qobject_cast<GenerationSheet *>(m_presenter->current());
}

void MaterialDetailView::setTab(const QString &tab)
{
    m_tab = tab;
    render();
}

void MaterialDetailView::reload()
{
    m_scaffold.reload();
}

// Redraws the whole page from the model and the store. It keeps no record of what was drawn
// before, so it can be called at any time and in any order with the signals.
void MaterialDetailView::render()
{
    AppStore *store = m_context.store();
    const JSON &data = m_model->data();
    const std::optional<JSON> task = store->currentTask(m_route, data);
    const bool busy = store->busy();
    const bool loaded = m_model->loaded();
    const QList<ChipTabs::Item> tabs{{QStringLiteral("detail"), QStringLiteral("素材详情")},
                                     {QStringLiteral("versions"),
                                      QStringLiteral("版本记录 · %1").arg(data.rows(u"versions").size())}};
    m_scaffold.show(task, loaded, data.text(u"name"), tabs, m_tab);
    // Any tab key other than "detail" shows the versions.
    const bool detail = m_tab == u"detail";
    m_details->setVisible(detail);
    m_versions->setVisible(!detail);

    m_picture->setUrl(mainVersion(data).text(u"imageUrl"));
    m_upload->setEnabled(!busy);
    const QString description = data.text(u"description");
    m_description->setText(description.isEmpty() ? QStringLiteral("暂无描述") : description);
    const QString prompt = data.text(u"prompt");
    m_prompt->setText(prompt.isEmpty() ? QStringLiteral("生成时可以填写提示词") : prompt);
    // Runs even if the version list is unchanged, since the cards also depend on the store's busy
    // state.
    renderVersions(data);

    // Two sources count: the status of the store's task and the page's own data. With no task the
    // first test sees an empty string and is false, yet the button still reads as running if the
    // data reports a generation in progress.
    const bool running = isRunning(task ? task->text(u"status") : QString()) || generationInProgress(data);
    // With an empty model list the sheet would have nothing to generate with, so the button stays
    // disabled.
    const bool models = !data.obj(PageKeys::models).rows(u"list").isEmpty();
    // An unconfirmed generation waits for the page's data to be read again before another.
    const bool unconfirmed = task && refusesNewGeneration(*task);
    m_primary->setText(running ? QStringLiteral("图片生成中") : QStringLiteral("生成图片"));
    // Only running changes the label; the other conditions just disable the button. A task with
    // status "pending" gives a disabled "图片生成中", while a busy store with no generation gives a
    // disabled "生成图片". openGeneration() relies on this state, so a new condition belongs here.
    m_primary->setEnabled(!running && !unconfirmed && !busy && models && loaded);
}

void MaterialDetailView::renderVersions(const JSON &data)
{
    const QList<JSON> versions = data.rows(u"versions");
    m_versionsEmpty->setVisible(versions.isEmpty());
    m_cards->apply(versions);
}

// The cast holds because the factory in the constructor makes nothing but MaterialVersionCard
// rows; a null row stays null.
MaterialVersionCard *MaterialDetailView::versionCard(const QString &id) const
{
    return static_cast<MaterialVersionCard *>(m_cards->row(id));
}

// An empty address opens nothing, which covers a click on the picture while the material has no
// image.
void MaterialDetailView::preview(const QString &url, const QString &title)
{
    if (url.isEmpty())
        return;
    MediaPreview::present(*m_presenter, PreviewMedia{url, title, false}, m_context.images(), {});
}

// Uploads the file, then sets the returned address as the material's picture, then reloads the
// page. The kind is ignored because this page requests only images.
void MaterialDetailView::picked(MediaKind, const LocalFile &file)
{
    AppStore *store = m_context.store();
    // The store's upload sets and clears busy itself; a pick during other work is dropped.
    if (store->busy()) {
        // On this path the file is passed to nobody else, so it has to be cleaned up here; further
        // down it goes to the store's upload.
        file.cleanup();
        return;
    }
    // The upload and the picture's update are one piece of the user's work: the update follows
    // even when the page went away meanwhile, as long as the session and workspace are the same.
    const QPointer<MaterialDetailView> self(this);
    const QPointer<AppStore> alive(store);
    const Route route = m_route;
    // Taken before the upload starts and compared when it ends. If the session or workspace
    // changed in between, the update is not sent, so the address cannot end up in the wrong
    // workspace.
    const Staleness asked = store->staleness();
    // The store is passed here where the other actions pass this view, and the callback works from
    // its own copy of the route. Nothing in it needs the page to be alive.
    store->upload(file, QStringLiteral("common"), route.project, store, [self, alive, route, asked](QString address) {
        if (!alive || asked.isStale(alive->staleness()))
            return;
        const JSON body = JSON::object({{QStringLiteral("materialId"), JSON(route.item)},
                                        {QStringLiteral("imageUrl"), JSON(address)}});
        // self.data() is null once the page is gone. The update is still sent then; only the
        // reload is skipped.
        alive->action(QStringLiteral("workspace/materials/update"), body, route, JSON::object(), self.data(),
                      [self](JSON) {
                          if (self)
                              self->reload();
                      });
    });
}

// Uses the button's enabled state as its precondition, so the rules for starting a generation are
// kept in one place, render().
void MaterialDetailView::openGeneration()
{
    if (!m_primary->isEnabled())
        return;
    // A copy, because polling can replace the model's data while the sheet is open. The prompt and
    // models offered, and the data later given to submit(), therefore come from the same reading
    // of the page.
    const JSON data = m_model->data();
    GenerationInputs inputs;
    inputs.models = data.obj(PageKeys::models).rows(u"list");
    inputs.initialPrompt = data.text(u"prompt");
    inputs.closeOnSubmit = true;
    inputs.project = m_route.project;
    const QPointer<MaterialDetailView> self(this);
    // The sheet's form calls this on submission; if the page has been destroyed by then, nothing
    // is sent.
    inputs.submit = [self, data](JSON body) {
        if (self)
            self->submit(body, data);
    };
    AppStore *store = m_context.store();
    ImageLoader *images = m_context.images();
    m_presenter->present(
        QStringLiteral("generation"),
        [store, images, inputs](QWidget *parent) { return new GenerationSheet(store, images, inputs, parent); }, {});
}

// Combines the form's body with this material's id. The data is the copy taken when the sheet was
// opened, not the model's present state.
void MaterialDetailView::submit(JSON body, JSON data)
{
    m_context.store()->action(QStringLiteral("workspace/materials/generate"),
                              ProductionRequests::materialGeneration(body, m_route.item), m_route, data, this,
                              m_scaffold.reloadWhenDone());
}

// Changes nothing on screen by itself. The cards show the new main version once the reload has
// brought fresh data and render() compares the ids again.
void MaterialDetailView::makeMain(const QString &versionID)
{
    const JSON body = ProductionRequests::materialMainVersion(m_route.item, versionID);
    m_context.store()->action(QStringLiteral("workspace/materials/set-variant"), body, m_route, JSON::object(), this,
                              m_scaffold.reloadWhenDone());
}
