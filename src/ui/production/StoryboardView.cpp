/*
 * Joins the page model, the store, the draft and the sheets of one storyboard page. Changes in
 * data, store, draft or tab all end in render(), which reads the present state afresh instead of
 * being told what changed. The draft links the page with its sheets: page data seeds it until the
 * user edits it, the sheets start from it, and their edits are written back to it. Actions go to
 * the store with the page's route and are given the scaffold's callback for reloading when done.
 */
#include "ui/production/StoryboardView.h"

#include "core/rules/ProductionRequests.h"
#include "core/rules/References.h"
#include "core/rules/StoryboardBar.h"
#include "core/rules/Tasks.h"
#include "store/AppStore.h"
#include "store/PageKeys.h"
#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/media/MediaPreview.h"
#include "ui/kit/media/PreviewMedia.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/MaterialPickerSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/GenerationSheet.h"
#include "ui/production/MaterialSelection.h"
#include "ui/production/StoryboardCreateTab.h"
#include "ui/production/StoryboardDraft.h"
#include "ui/production/StoryboardFacts.h"
#include "ui/production/StoryboardVersions.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace {

const QString generatePath = QStringLiteral("workspace/storyboards/generate-video");
const QString setVariantPath = QStringLiteral("workspace/storyboards/set-variant");

QLabel *mutedFootnote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Fonts::footnote());
    label->setAlignment(Qt::AlignCenter);
    Tones::apply(label, Tone::muted);
    return label;
}

} // namespace

// The route parameter is moved from in the initialiser list, so whatever needs the route
// afterwards has to read m_route.
StoryboardView::StoryboardView(PageContext &context, Route route, QWidget *parent,
                               std::chrono::milliseconds pollInterval)
    : QWidget(parent), m_context(context), m_route(std::move(route)), m_model(new PageModel(m_route, this)),
      m_lifecycle(new PageLifecycle(this, m_model, context.pages(), context.activity(), pollInterval)),
      m_draft(new StoryboardDraft(this)), m_presenter(new SheetPresenter(this)),
      m_scaffold(this, m_model, m_lifecycle, context.pages(),
                 {QStringLiteral("storyboardHeading"), QStringLiteral("storyboardTabs"),
                  QStringLiteral("storyboardScroll"), m_tab, 20})
{
    setObjectName(QStringLiteral("storyboardView"));
    setWindowTitle(QStringLiteral("分镜制作"));
    connect(m_scaffold.tabs(), &ChipTabs::chosen, this, &StoryboardView::setTab);
    QWidget *loaded = m_scaffold.loaded();
    QVBoxLayout *content = m_scaffold.content();

    // The card is added ahead of both tab bodies and does not depend on the tab, so a failed load
    // shows on either one.
    m_errorCard = new SurfaceCard(12, loaded);
    m_errorCard->setObjectName(QStringLiteral("loadErrors"));
    m_materialsError = new ErrorText(QString(), m_errorCard);
    m_modelsError = new ErrorText(QString(), m_errorCard);
    m_errorReload = new SecondaryButton(QStringLiteral("重新加载"), false, m_errorCard);
    m_errorReload->setObjectName(QStringLiteral("errorReload"));
    connect(m_errorReload, &QPushButton::clicked, this, &StoryboardView::reload);
    m_errorCard->content()->addWidget(m_materialsError);
    m_errorCard->content()->addWidget(m_modelsError);
    m_errorCard->content()->addWidget(m_errorReload, 0, Qt::AlignLeft);
    content->addWidget(m_errorCard);

    m_create = new StoryboardCreateTab(loaded);
    connect(m_create, &StoryboardCreateTab::previewRequested, this, [this] {
        // The version to play is looked up at the click, so a poll that brought a newer video
        // since the last render is taken into account.
        const JSON playable = playableVideoVersion(m_model->data());
        preview(playable.text(u"videoUrl"), QStringLiteral("分镜 ") + m_model->data().text(u"index"));
    });
    connect(m_create, &StoryboardCreateTab::chooseReferences, this, &StoryboardView::chooseReferences);
    content->addWidget(m_create);
    m_versions = new StoryboardVersions(context.store(), loaded);
    connect(m_versions, &StoryboardVersions::play, this,
            [this](const QString &url) { preview(url, QStringLiteral("分镜版本")); });
    connect(m_versions, &StoryboardVersions::makeMain, this, &StoryboardView::makeMain);
    content->addWidget(m_versions);

    QVBoxLayout *barLayout = m_scaffold.bar();
    QWidget *bar = barLayout->parentWidget();
    m_primary = new ActionButton(QStringLiteral("生成分镜视频"), QStringLiteral("sparkles"), true, bar);
    m_primary->setObjectName(QStringLiteral("generateVideo"));
    connect(m_primary, &QPushButton::clicked, this, &StoryboardView::openGeneration);
    barLayout->addWidget(m_primary);
    m_next = new SecondaryButton(QStringLiteral("制作下一个分镜"), false, bar);
    m_next->setObjectName(QStringLiteral("nextStoryboard"));
    m_next->setTrailingSymbol(QStringLiteral("arrow.right"));
    connect(m_next, &QPushButton::clicked, this, &StoryboardView::next);
    barLayout->addWidget(m_next, 0, Qt::AlignHCenter);
    m_last = mutedFootnote(QStringLiteral("已到本集最后一个分镜"), bar);
    m_last->setObjectName(QStringLiteral("lastStoryboard"));
    barLayout->addWidget(m_last);
    m_noModels = mutedFootnote(QStringLiteral("暂无可用模型，请刷新后重试"), bar);
    m_noModels->setObjectName(QStringLiteral("noModels"));
    barLayout->addWidget(m_noModels);

    AppStore *store = context.store();
    connect(m_model, &PageModel::dataChanged, this, &StoryboardView::dataChanged);
    // dataChanged() may have noted the materials before the page counted as loaded, when seeding
    // is refused, and would not try again for the same materials. This second attempt fills the
    // draft once loading is finished.
    connect(m_model, &PageModel::loadedChanged, this, [this] {
        resetDraftIfUntouched();
        render();
    });
    // The braced list compiles only while the three signals have the same signature; one with
    // other parameters needs its own connect.
    for (auto signal : {&AppStore::busyChanged, &AppStore::receiptsChanged, &AppStore::lastStoryboardIDChanged})
        connect(store, signal, this, &StoryboardView::render);
    connect(m_draft, &StoryboardDraft::changed, this, &StoryboardView::render);
    // The connections above only report later changes, so the initial state is drawn explicitly.
    render();
}

StoryboardView::~StoryboardView() = default;

GenerationSheet *StoryboardView::generationSheet() const
{
    // The cast gives null when the sheet on show is of another kind, such as the material picker.
    return qobject_cast<GenerationSheet *>(m_presenter->current());
}

void StoryboardView::setTab(const QString &tab)
{
    m_tab = tab;
    render();
}

std::optional<JSON> StoryboardView::currentTask() const
{
    // Worked out from the store and the page data at each call and not cached, so it cannot lag
    // behind either.
    return m_context.store()->currentTask(m_route, m_model->data());
}

void StoryboardView::reload()
{
    m_scaffold.reload();
}

void StoryboardView::dataChanged()
{
    // Re-seeding follows the materials on offer, not every poll.
    const JSON materials = m_model->data().obj(PageKeys::availableMaterials);
    if (materials != m_seenMaterials) {
        // Noted even if the draft is then left alone, so each set of materials triggers one
        // attempt. A poll that brings only a new version leaves the materials equal and skips
        // this.
        m_seenMaterials = materials;
        resetDraftIfUntouched();
    }
    render();
}

void StoryboardView::resetDraftIfUntouched()
{
    // Before loading there is nothing worth seeding from, and after an edit the user's prompt and
    // references take precedence for the rest of the page's life.
    if (!m_model->loaded() || m_draft->edited)
        return;
    const JSON &data = m_model->data();
    // Each setter that finds a real difference emits changed() and so renders at once; seeding
    // with the values already held costs no render.
    m_draft->setReferences(References::storyboardInitial(data));
    m_draft->setPrompt(StoryboardFacts::draftPrompt(data));
}

// The arrow of the next-storyboard button is drawn in the current appearance.
void StoryboardView::render()
{
    // One pass writes all the widgets from current state, so it can run after any signal and in
    // any order. It must not alter the draft, whose changed() signal would call it again.
    AppStore *store = m_context.store();
    const JSON &data = m_model->data();
    const std::optional<JSON> task = currentTask();
    const bool loaded = m_model->loaded();
    const bool busy = store->busy();

    // The items are built anew each time because the second label carries a count: 4 versions read
    // "版本记录 · 4".
    const QList<ChipTabs::Item> tabs{{QStringLiteral("create"), QStringLiteral("制作")},
                                     {QStringLiteral("versions"),
                                      QStringLiteral("版本记录 · %1").arg(data.rows(u"versions").size())}};
    m_scaffold.show(task, loaded, StoryboardFacts::heading(data), tabs, m_tab);

    const QString materialsError = data.text(PageKeys::availableMaterialsError);
    const QString modelsError = data.text(PageKeys::modelsError);
    // Either error is enough to show the card, and each line is then shown only for its own error.
    // The prefix is set even without an error, so the visibility calls are what keep a bare prefix
    // off the page.
    m_errorCard->setVisible(!materialsError.isEmpty() || !modelsError.isEmpty());
    m_materialsError->setText(QStringLiteral("参考素材加载失败：") + materialsError);
    m_materialsError->setVisible(!materialsError.isEmpty());
    m_modelsError->setText(QStringLiteral("模型加载失败：") + modelsError);
    m_modelsError->setVisible(!modelsError.isEmpty());
    m_errorReload->setEnabled(!busy);

    // Any tab other than "create" shows the versions, so exactly one of the two bodies is visible.
    const bool create = m_tab == u"create";
    m_create->setVisible(create);
    m_versions->setVisible(!create);
    // An empty result from the lookup means there is no video to play.
    const bool playable = playableVideoVersion(data).size() > 0;
    // The count comes from the draft and not from the page data, so a choice made in a sheet shows
    // here before anything is submitted. Hidden tabs are refreshed too, which makes switching a
    // mere change of visibility.
    m_create->display(data, playable, MaterialSelection::selectedIds(m_draft->references()).size(), busy);
    m_versions->display(data);

    // The rules for the bottom bar are decided together in storyboardBar(); the lines below only
    // copy its answers to the widgets.
    const StoryboardBar bar = storyboardBar(data, task, loaded, busy, store->lastStoryboardID(), m_route.item);
    m_primary->setText(bar.title);
    m_primary->setEnabled(bar.generateEnabled);
    m_next->setVisible(bar.nextShown);
    m_next->setEnabled(bar.nextEnabled);
    m_last->setVisible(bar.lastShown);
    m_noModels->setVisible(bar.noModelsShown);
}

void StoryboardView::openGeneration()
{
    // The button's state already holds the outcome of those rules, so a call that does not come
    // from a click is bound by the same conditions.
    if (!m_primary->isEnabled())
        return;
    // Taken by value because the submit callback keeps it after this function has returned and the
    // model may have moved on.
    const JSON data = m_model->data();
    GenerationInputs inputs;
    inputs.models = data.obj(PageKeys::models).rows(u"list");
    inputs.initialPrompt = m_draft->prompt();
    inputs.initialReferences = m_draft->references();
    inputs.availableMaterials = data.obj(PageKeys::availableMaterials).rows(u"list");
    inputs.allowProjectMaterials = true;
    inputs.closeOnSubmit = true;
    inputs.project = m_route.project;
    AppStore *store = m_context.store();
    const Route route = m_route;
    // These callbacks hold the store and a copy of the route but not the view, so they work for
    // the page the sheet was opened on. The store is a plain pointer here and must outlive the
    // sheet.
    inputs.extract = [store, route](QObject *context, GenerationInputs::Completion completion) {
        store->extractStoryboardMaterials(route, context, std::move(completion));
    };
    inputs.extractHeld = [store, route] { return store->referenceExtractionUnconfirmed(route); };
    inputs.associate = [store, route](QString prompt, QObject *context, GenerationInputs::Completion completion) {
        store->associateStoryboardMaterials(route, prompt, context, std::move(completion));
    };
    // The pointer turns null when the view is destroyed, so a late callback from the sheet does
    // nothing instead of reaching a dead object.
    const QPointer<StoryboardView> self(this);
    // Edits come back while the sheet is in use, not just on submission, so closing it without
    // submitting keeps them in the draft for the next opening.
    inputs.onReferenceEdit = [self](QString prompt, QList<JSON> references) {
        if (self)
            self->referenceEdit(prompt, references);
    };
    // The data as it was when the sheet opened goes with the submission.
    inputs.submit = [self, data](JSON body) {
        if (self)
            self->submit(body, data);
    };
    ImageLoader *images = m_context.images();
    m_presenter->present(
        QStringLiteral("generation"),
        [store, images, inputs](QWidget *parent) { return new GenerationSheet(store, images, inputs, parent); }, {});
}

void StoryboardView::referenceEdit(const QString &prompt, const QList<JSON> &references)
{
    // Compared before the setters run, since afterwards both sides would be equal. A report that
    // repeats the current values leaves the draft open to re-seeding.
    if (prompt != m_draft->prompt() || references != m_draft->references())
        m_draft->edited = true;
    m_draft->setPrompt(prompt);
    m_draft->setReferences(references);
}

void StoryboardView::submit(JSON body, JSON data)
{
    // The sheet supplies the body, while episode and item are taken from this page's route. The
    // data argument is the snapshot from the sheet's opening, not the model's present data.
    m_context.store()->action(generatePath, ProductionRequests::storyboardGeneration(body, m_route.episode, m_route.item),
                              m_route, data, this, m_scaffold.reloadWhenDone());
}

void StoryboardView::chooseReferences()
{
    if (m_context.store()->busy())
        return;
    // List and selection are copied into the factory, so polls that arrive while the picker is
    // open do not change what it was given.
    const QList<JSON> materials = m_model->data().obj(PageKeys::availableMaterials).rows(u"list");
    const QStringList selected = MaterialSelection::selectedIds(m_draft->references());
    const QPointer<StoryboardView> self(this);
    ImageLoader *images = m_context.images();
    m_presenter->present(
        QStringLiteral("references"),
        [materials, selected, self, images](QWidget *parent) {
            return new MaterialPickerSheet(QStringLiteral("参考素材"), materials, selected,
                                           [self](QStringList chosen) {
                                               if (self)
                                                   self->materialsChosen(chosen);
                                           },
                                           images, parent);
        },
        {});
}

void StoryboardView::materialsChosen(const QStringList &chosen)
{
    // Confirming the picker counts as an edit even when the choice is the same, unlike in
    // referenceEdit(). The flag is set first so that it already holds when setReferences()
    // triggers a render.
    m_draft->edited = true;
    // Read again instead of reusing the picker's list, so the references are rebuilt from the
    // materials the page holds now.
    const QList<JSON> materials = m_model->data().obj(PageKeys::availableMaterials).rows(u"list");
    m_draft->setReferences(MaterialSelection::rebuilt(m_draft->references(), materials, chosen));
}

void StoryboardView::preview(const QString &url, const QString &title)
{
    // The create tab passes an empty address when no version is playable, so that case ends here.
    // The busy test covers requests from both tabs.
    if (url.isEmpty() || m_context.store()->busy())
        return;
    MediaPreview::present(*m_presenter, PreviewMedia{url, title, true}, m_context.images(), {});
}

void StoryboardView::makeMain(const QString &versionID)
{
    const JSON body = ProductionRequests::storyboardMainVersion(m_route.episode, m_route.item, versionID);
    // An empty object stands where submit() passes its page snapshot, as this request depends only
    // on the route and the version id.
    m_context.store()->action(setVariantPath, body, m_route, JSON::object(), this, m_scaffold.reloadWhenDone());
}

void StoryboardView::next()
{
    m_context.store()->nextStoryboard(m_route);
}
