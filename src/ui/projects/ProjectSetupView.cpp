/*
 * Drives a project's setup page, where a script is imported and analysed and the creative settings
 * and models are edited. The two sections only emit signals; this view opens the picker, sheet or
 * confirmation and sends the write through the store. A successful write calls reload(), and the
 * new page data comes back through refresh() to the header and both sections. Task state has its
 * own shorter path, showTask(), because it also changes between loads. Callbacks hold a guarded
 * pointer to the view, since they may run after it is closed.
 */
#include "ui/projects/ProjectSetupView.h"

#include "store/AppStore.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/projects/ProjectHeader.h"
#include "ui/projects/ProjectModelsSheet.h"
#include "ui/projects/ProjectSettings.h"
#include "ui/projects/ScriptSection.h"
#include "ui/projects/ScrollColumn.h"
#include "ui/projects/SettingsPanel.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shared by the request and by the check for an unconfirmed outcome in showTask(); the two must
// name the same path or the hold would not match the request.
const QString analyzePath = QStringLiteral("workspace/project/analyze");

} // namespace

// The context is kept by reference for later reloads, so it must outlive the view. The interval is
// passed on to the PageLifecycle.
ProjectSetupView::ProjectSetupView(PageContext &context, Route route, std::chrono::milliseconds interval,
                                   QWidget *parent)
    : QWidget(parent), m_context(context), m_store(context.store()), m_page(new PageModel(std::move(route), this)),
      m_sheets(new SheetPresenter(this)), m_confirmation(new ConfirmationAlert(this)), m_picker(new MediaPicker(this))
{
    setObjectName(QStringLiteral("projectSetupView"));
    const ScrollColumn body = ScrollColumn::make(this, 20);
    body.scroll->setObjectName(QStringLiteral("setupScroll"));
    body.column->addWidget(new PageStatus(m_page, context.pages(), body.content));

    m_loadedContent = new QWidget(body.content);
    auto *loaded = new QVBoxLayout(m_loadedContent);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(20);
    m_header = new ProjectHeader(JSON::object(), m_loadedContent);
    m_banner = new TaskBanner(JSON::object(), m_loadedContent);
    m_banner->setObjectName(QStringLiteral("analysisBanner"));
    connect(m_banner, &TaskBanner::refreshRequested, this, &ProjectSetupView::reload);
    // No tab is selected at first; setSection() selects one when the first data has loaded.
    m_chips = new ChipTabs({{QStringLiteral("script"), QStringLiteral("剧本导入")},
                            {QStringLiteral("settings"), QStringLiteral("创作设定")}},
                           {}, false, m_loadedContent);
    m_chips->setObjectName(QStringLiteral("setupSections"));
    connect(m_chips, &ChipTabs::chosen, this, &ProjectSetupView::setSection);
    m_script = new ScriptSection(m_store, m_loadedContent);
    m_settings = new SettingsPanel(m_store, m_loadedContent);
    loaded->addWidget(m_header);
    loaded->addWidget(m_banner);
    loaded->addWidget(m_chips);
    loaded->addWidget(m_script);
    loaded->addWidget(m_settings);
    body.column->addWidget(m_loadedContent);
    body.column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body.scroll);

    connect(m_script, &ScriptSection::pickScript, this, &ProjectSetupView::pickScript);
    connect(m_script, &ScriptSection::configureModels, this, &ProjectSetupView::configureModels);
    connect(m_script, &ScriptSection::analyze, this, &ProjectSetupView::confirmAnalysis);
    // The script section can open the visual settings directly, through the same edit path as the
    // settings panel.
    connect(m_script, &ScriptSection::editVisual, this, [this] { edit(QStringLiteral("visual")); });
    connect(m_settings, &SettingsPanel::configureModels, this, &ProjectSetupView::configureModels);
    connect(m_settings, &SettingsPanel::editRequested, this, &ProjectSetupView::edit);
    // The picker is asked for scripts only, so the media kind is ignored.
    connect(m_picker, &MediaPicker::picked, this, [this](MediaKind, LocalFile file) { uploadScript(file); });

    auto *lifecycle = new PageLifecycle(this, m_page, context.pages(), context.activity(), interval);
    lifecycle->enablePullToRefresh(body.scroll);
    connect(m_page, &PageModel::dataChanged, this, &ProjectSetupView::refresh);
    connect(m_page, &PageModel::loadedChanged, this, &ProjectSetupView::refresh);
    // Receipts affect just the banner and the analysis hold, so the sections are not rebuilt from
    // the data.
    connect(m_store, &AppStore::receiptsChanged, this, &ProjectSetupView::showTask);
    // Options arrive separately from the page data, and the settings panel needs them for its
    // texts.
    connect(m_store, &AppStore::optionsChanged, this, &ProjectSetupView::refresh);
    // Needs all child widgets in place; it keeps the content hidden until the page has loaded.
    refresh();
}

// Used for a tap on a tab and for the first automatic choice. Any key other than "script" shows
// the settings, so exactly one section is visible afterwards.
void ProjectSetupView::setSection(const QString &section)
{
    m_section = section;
    m_chips->setSelection(section);
    m_script->setVisible(section == u"script");
    m_settings->setVisible(section != u"script");
}

void ProjectSetupView::refresh()
{
    const JSON &data = m_page->data();
    const bool loaded = m_page->loaded();
    m_loadedContent->setVisible(loaded);
    // The section is chosen once, by the first loaded data; later loads never move the user.
    if (loaded && m_section.isEmpty())
        setSection(data.text(u"scriptId").isEmpty() ? QStringLiteral("script") : QStringLiteral("settings"));
    // Runs before loading too. The content is hidden then, so the placeholder texts are not seen.
    m_header->setProject(data);
    m_script->setProject(data);
    m_settings->setProject(data, m_store->options());
    showTask();
}

void ProjectSetupView::showTask()
{
    // The store is asked for a task only once the page has loaded; before that there is no data to
    // judge it by and the banner stays hidden.
    const std::optional<JSON> task =
        m_page->loaded() ? m_store->currentTask(m_page->route(), m_page->data()) : std::nullopt;
    // The last task stays in the banner when none is current; hiding the banner is enough.
    m_banner->setVisible(task.has_value());
    if (task)
        m_banner->setTask(*task);
    // While an earlier analysis request has no confirmed outcome, the section is told to hold back
    // a second one.
    m_script->setAnalysisHeld(m_store->outcomeUnconfirmed(m_page->route(), analyzePath));
}

void ProjectSetupView::reload()
{
    m_page->startReload(m_context.pages());
}

void ProjectSetupView::pickScript()
{
    // Checked before the picker opens, so the user does not choose a file that could not be sent.
    if (!m_store->busy())
        m_picker->request(MediaKind::script);
}

void ProjectSetupView::uploadScript(LocalFile file)
{
    // Tested again because the store may have become busy while the picker was open.
    if (m_store->busy()) {
        // Another write runs: the pick is dropped with its private copy.
        file.cleanup();
        return;
    }
    QPointer<ProjectSetupView> self(this);
    // The upload is tied to the route's project. The callback ignores the returned text and
    // reloads, so the page shows the stored result.
    m_store->upload(file, QStringLiteral("scripts"), m_page->route().project, this, [self](QString) {
        if (self)
            self->reload();
    });
}

// Asks first, as the analysis costs credits; the request is sent only from the confirmed action.
void ProjectSetupView::confirmAnalysis()
{
    ConfirmRequest request;
    request.title = QStringLiteral("解析剧本");
    request.message = QStringLiteral("将调用项目文本模型解析剧本并消耗积分，确认执行？");
    request.confirmLabel = QStringLiteral("确认");
    // The data the user saw when asked goes with the request.
    const JSON data = m_page->data();
    QPointer<ProjectSetupView> self(this);
    // The dialog may outlive the view, so the pointer is tested when the user confirms and again
    // when the answer arrives.
    request.action = [self, data] {
        if (!self)
            return;
        self->m_store->action(analyzePath, JSON::object(), self->m_page->route(), data,
                              self, [self](JSON) {
                                  if (self)
                                      self->reload();
                              });
    };
    m_confirmation->present(request, {});
}

void ProjectSetupView::configureModels()
{
    // A sheet opened during a write could be neither saved nor cancelled until the write ends.
    if (m_store->busy())
        return;
    // The sheet works on this copy, so a reload behind it does not change the offered models or
    // the choices being made.
    const JSON data = m_page->data();
    QPointer<ProjectSetupView> self(this);
    // Runs when the sheet is saved; the sheet then closes itself and the write goes on without it.
    auto submit = [self](JSON body) {
        if (!self)
            return;
        self->m_store->action(QStringLiteral("workspace/project/model-config"), body, self->m_page->route(),
                              JSON::object(), self, [self](JSON) {
                                  if (self)
                                      self->reload();
                              });
    };
    // A local copy of the pointer lets the factory capture the store without capturing `this`.
    AppStore *store = m_store;
    m_sheets->present(
        QStringLiteral("models"), [store, data, submit](QWidget *parent) {
            return new ProjectModelsSheet(store, data, submit, parent);
        },
        {});
}

void ProjectSetupView::edit(const QString &group)
{
    const QList<FormField> fields = ProjectSettings::fields(group, m_page->data(), m_store->options());
    // Happens for "visual" when the options give no field. An error is shown through the store in
    // place of an empty form.
    if (fields.isEmpty()) {
        m_store->setError(QStringLiteral("画面设定选项尚未加载，请刷新后重试"));
        return;
    }
    NativeForm form;
    form.title = ProjectSettings::title(group);
    form.fields = fields;
    form.confirmLabel = QStringLiteral("保存");
    QPointer<ProjectSetupView> self(this);
    // The form knows nothing about projects: it returns its values, and saveForm() adds the path
    // and the route.
    form.submit = [self](JSON values) {
        if (self)
            self->saveForm(std::move(values));
    };
    // The form is captured by value, because the factory may run after this function has returned.
    // Its own id serves as the sheet's key.
    m_sheets->present(
        form.id.toString(), [form](QWidget *parent) { return new FormSheet(form, parent); }, {});
}

// Shared by all settings groups. Only the submitted form's values are sent, so the body carries
// the fields of the group being edited and not the whole project.
void ProjectSetupView::saveForm(JSON values)
{
    QPointer<ProjectSetupView> self(this);
    m_store->action(QStringLiteral("workspace/project/update"), values, m_page->route(), JSON::object(), this,
                    [self](JSON) {
                        if (self)
                            self->reload();
                    });
}
