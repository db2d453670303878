/*
 * Builds the profile page once in the constructor and afterwards only refreshes it: signals from
 * the page model and the store lead to render(), which pushes the current state into the widgets.
 * User actions go the other way, as requests to the store, and a successful profile change reloads
 * the page rather than editing widgets directly. While the store is busy, the controls that would
 * change the account or workspace are disabled. Callbacks that may arrive late hold guarded
 * pointers, because the view can be gone by then.
 */
#include "ui/shell/profile/ProfileView.h"

#include "core/LocalFile.h"
#include "core/rules/Validation.h"
#include "store/AppStore.h"
#include "store/IAPStore.h"
#include "store/PageKeys.h"
#include "store/Staleness.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/media/MediaPicker.h"
#include "ui/kit/page/PageContext.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageSource.h"
#include "ui/kit/sheets/ConfirmRequest.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/NativeForm.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/shell/profile/PointsCard.h"
#include "ui/shell/profile/ProfileAvatar.h"
#include "ui/shell/profile/ProfileGroup.h"
#include "ui/shell/profile/ProfilePanel.h"
#include "ui/shell/profile/ProfileRow.h"
#include "ui/shell/profile/PurchaseEntry.h"
#include "ui/shell/profile/SignOutButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Nickname and avatar changes both post here, each sending just its own field.
const QString updatePath = QStringLiteral("auth/profile/update");

QString platformName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

// The header's rounded panel.
class HeaderCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { ProfilePanel::paint(this, rect(), 16); }
};

} // namespace

// The page model is declared before the lifecycle in the class, so it already exists when the
// lifecycle's initialiser uses it. Keep that order in the header.
ProfileView::ProfileView(PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_page(new PageModel(Route{Screen::profile}, this)),
      m_lifecycle(new PageLifecycle(this, m_page, context.pages(), context.activity())),
      m_scroll(new PageScroll(this)), m_sheets(new SheetPresenter(this)),
      m_confirmation(new ConfirmationAlert(this)), m_picker(new MediaPicker(this))
{
    setObjectName(QStringLiteral("profileView"));
    setWindowTitle(QStringLiteral("个人设置"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(24);
    column->addWidget(buildHeader(content));
    m_points = new PointsCard([this] { reload(); }, content);
    column->addWidget(m_points);
    // The store is used without a null check here and in the handlers, so the context has to
    // supply one that outlives the view.
    AppStore *store = context.store();
    m_purchase = new PurchaseEntry(store, store->iap(), [this](QUrl url) { m_context.openURL(url); }, content);
    column->addWidget(m_purchase);
    column->addWidget(buildSettings(content));
    m_signOut = new SignOutButton(content);
    column->addWidget(m_signOut);
    m_version = new QLabel(content);
    m_version->setObjectName(QStringLiteral("profileVersion"));
    m_version->setFont(Fonts::caption2());
    m_version->setTextFormat(Qt::PlainText);
    m_version->setAlignment(Qt::AlignHCenter);
    Tones::apply(m_version, Tone::muted);
    m_version->setText(versionLine(QCoreApplication::applicationVersion()));
    column->addWidget(m_version);
    column->addStretch(1);

    m_scroll->setObjectName(QStringLiteral("profileScroll"));
    m_scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_lifecycle->enablePullToRefresh(m_scroll);
    // The points belong to the workspace: a switch to another one loads the page again.
    m_lifecycle->setReloadOnWorkspaceChange(true);

    connect(m_signOut, &QAbstractButton::clicked, this, &ProfileView::askSignOut);
    // The media kind is ignored because this page requests images only. The file is moved onwards,
    // through avatarPicked() into the upload, instead of being copied.
    connect(m_picker, &MediaPicker::picked, this, [this](MediaKind, LocalFile file) { avatarPicked(std::move(file)); });
    // All of these lead to the same full refresh, so render() has to stay safe to repeat in any
    // order and must not start work of its own.
    for (auto signal : {&PageModel::dataChanged, &PageModel::loadedChanged, &PageModel::loadingChanged,
                        &PageModel::errorChanged})
        connect(m_page, signal, this, &ProfileView::render);
    for (auto signal : {&AppStore::userChanged, &AppStore::teamChanged, &AppStore::busyChanged, &AppStore::apiURLChanged})
        connect(store, signal, this, &ProfileView::render);
    // Signals report later changes only, so the first state is filled in by hand. This has to come
    // last, since render() touches widgets made by both build methods and by the code above.
    render();
}

ProfileView::~ProfileView() = default;

QWidget *ProfileView::buildHeader(QWidget *parent)
{
    auto *card = new HeaderCard(parent);
    card->setObjectName(QStringLiteral("profileHeader"));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(16);
    m_avatar = new ProfileAvatar(m_context.images(), card);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(6);
    m_name = new ElidedLabel({}, 2, card);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setFont(Fonts::weighted(Fonts::title2(), QFont::DemiBold));
    m_phone = new QLabel(card);
    m_phone->setObjectName(QStringLiteral("profilePhone"));
    m_phone->setTextFormat(Qt::PlainText);
    m_phone->setFont(Fonts::body());
    Tones::apply(m_phone, Tone::muted);
    // Equal stretches above and below keep name and phone centred as a pair beside the avatar.
    text->addStretch(1);
    text->addWidget(m_name);
    text->addWidget(m_phone);
    text->addStretch(1);
    row->addLayout(text, 1);
    return card;
}

QWidget *ProfileView::buildSettings(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    auto *account = new ProfileGroup(QStringLiteral("个人资料"), box);
    // Rows are created without a parent; addRow() places them in the group's panel, which then
    // owns them.
    m_nickname = new ProfileRow(QStringLiteral("person.text.rectangle"), QStringLiteral("昵称"));
    m_nickname->setObjectName(QStringLiteral("profileNicknameRow"));
    m_avatarRow = new ProfileRow(QStringLiteral("person.crop.circle"), QStringLiteral("头像"));
    m_avatarRow->setObjectName(QStringLiteral("profileAvatarRow"));
    m_avatarRow->setValue(QStringLiteral("修改"));
    account->addRow(m_nickname);
    account->addRow(m_avatarRow);
    layout->addWidget(account);

    auto *work = new ProfileGroup(QStringLiteral("工作与账户"), box);
    m_workspace = new ProfileRow(QStringLiteral("square.stack.3d.up"), QStringLiteral("工作空间"));
    m_workspace->setObjectName(QStringLiteral("profileWorkspaceRow"));
    m_devices = new ProfileRow(QStringLiteral("laptopcomputer.and.iphone"), QStringLiteral("登录设备"));
    m_devices->setObjectName(QStringLiteral("profileDevicesRow"));
    m_connection = new ProfileRow(QStringLiteral("link"), QStringLiteral("连接地址"));
    m_connection->setObjectName(QStringLiteral("profileConnectionRow"));
    // It only shows the address; it stays out of the tab order but is still read out.
    m_connection->setEnabled(false);
    work->addRow(m_workspace);
    work->addRow(m_devices);
    work->addRow(m_connection);
    layout->addWidget(work);

    connect(m_nickname, &QAbstractButton::clicked, this, &ProfileView::openNicknameForm);
    // The click only opens the picker. The choice comes back through its picked signal, connected
    // in the constructor, and nothing further happens here without one.
    connect(m_avatarRow, &QAbstractButton::clicked, this, [this] { m_picker->request(MediaKind::image); });
    connect(m_workspace, &QAbstractButton::clicked, this, [this] { m_context.store()->setShowTeams(true); });
    connect(m_devices, &QAbstractButton::clicked, this, &ProfileView::openDevices);
    return box;
}

QString ProfileView::displayName(const JSON &user)
{
    const QString nickname = user.text(u"nickname");
    return nickname.isEmpty() ? QStringLiteral("Miravel用户") : nickname;
}

QString ProfileView::hostText(const QString &apiURL)
{
    // Scheme, port and path are dropped, leaving the host. A bare name without a scheme parses as
    // a path and has no host, so it is shown unchanged, as is text that strict parsing rejects.
    const QUrl url(apiURL, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    return host.isEmpty() ? apiURL : host;
}

// The order matters. An error inside the data wins even on a loaded page, because the page can
// load while its points part fails. After that, a loaded page hides the load error, so a failed
// refresh leaves the earlier balances visible.
std::optional<QString> ProfileView::pointsError(const JSON &data, bool loaded, const std::optional<QString> &loadError)
{
    const QString own = data.text(PageKeys::pointsError);
    if (!own.isEmpty())
        return own;
    if (loaded)
        return std::nullopt;
    return loadError;
}

QString ProfileView::versionLine(const QString &version)
{
    return QStringLiteral("Miravel ") + platformName() + u' ' + version;
}

JSON ProfileView::user() const
{
    // The store's copy lets the header show a name before the first load finishes. Once loaded,
    // the page's data is used even if the store's user changes, which is why edits end in a
    // reload.
    return m_page->loaded() ? m_page->data() : m_context.store()->user();
}

QString ProfileView::shownName() const
{
    return m_name->text();
}

QString ProfileView::shownPhone() const
{
    return m_phone->text();
}

QString ProfileView::versionText() const
{
    return m_version->text();
}

// Copies state into the widgets and reads nothing back from them. Name and phone have fallbacks
// for empty values, and the phone number is masked before it reaches the label.
void ProfileView::render()
{
    const AppStore *store = m_context.store();
    const JSON shown = user();
    const QString name = displayName(shown);
    m_name->setText(name);
    const QString phone = shown.text(u"phone");
    m_phone->setText(phone.isEmpty() ? QStringLiteral("个人账户") : Validation::maskedPhone(phone));
    m_avatar->setUrl(shown.text(u"avatar"));

    // Without a selected team an empty object stands in, so the name comes out empty and the
    // workspace row invites a choice instead.
    const JSON team = store->team().value_or(JSON::object());
    const QString space = team.text(u"name");
    const JSON &data = m_page->data();
    // The card counts as busy during a page load as well as a store action, whereas the controls
    // below are held back by store actions alone.
    m_points->setInputs({data.obj(PageKeys::points), space, pointsError(data, m_page->loaded(), m_page->error()),
                         m_page->loading() || store->busy()});

    const bool busy = store->busy();
    m_nickname->setValue(name);
    m_workspace->setValue(space.isEmpty() ? QStringLiteral("选择空间") : space);
    m_connection->setValue(hostText(store->apiURL()));
    // The devices row is left out because it only navigates. The connection row is left out
    // because enabling it here would undo its permanent display-only state. The casts give the
    // list a single element type.
    for (QWidget *control : {static_cast<QWidget *>(m_nickname), static_cast<QWidget *>(m_avatarRow),
                             static_cast<QWidget *>(m_workspace), static_cast<QWidget *>(m_signOut)})
        control->setEnabled(!busy);
}

void ProfileView::reload()
{
    // Shared by the points card's callback and by both profile edits. The new data arrives through
    // the page model's signals, which call render().
    m_page->startReload(m_context.pages());
}

void ProfileView::openNicknameForm()
{
    FormField field;
    field.key = QStringLiteral("nickname");
    field.label = QStringLiteral("昵称");
    // The nickname itself, not the stand-in shown for a user without one.
    field.initial = user().text(u"nickname");
    field.required = true;
    NativeForm form;
    form.title = QStringLiteral("修改昵称");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {field};
    // The sheet may submit, and the store may answer, after this view is destroyed. Both lambdas
    // test the guarded pointer before touching it.
    const QPointer<ProfileView> self(this);
    form.submit = [self](JSON values) {
        if (!self)
            return;
        // Sent as typed: the form refuses a blank name but keeps surrounding spaces.
        self->m_context.store()->action(updatePath, std::move(values), self->m_page->route(), JSON::object(), self,
                                        [self](JSON) {
                                            if (self)
                                                self->reload();
                                        });
    };
    // The factory holds its own copy of the form, so it can build the sheet after this method has
    // returned.
    m_sheets->present(form.id.toString(), [form](QWidget *parent) { return new FormSheet(form, parent); }, {});
}

// First of two steps: the file is uploaded to get an address, and avatarUploaded() then writes
// that address to the profile. The picture shown doesn't change until the reload after the second
// step.
void ProfileView::avatarPicked(LocalFile file)
{
    AppStore *store = m_context.store();
    if (store->busy()) {
        // Picked while something else runs: dropped, and its private copy with it.
        file.cleanup();
        return;
    }
    // The avatar belongs to the account, not the workspace: only a change of session voids it.
    const Staleness asked = store->sessionStaleness();
    const QPointer<ProfileView> self(this);
    store->upload(std::move(file), QStringLiteral("common"), QString(), this, [self, asked](QString address) {
        // Without this test, a picture uploaded in one session could be written to the account
        // signed in afterwards.
        if (!self || asked.isStale(self->m_context.store()->sessionStaleness()))
            return;
        self->avatarUploaded(address);
    });
}

void ProfileView::avatarUploaded(const QString &address)
{
    const QPointer<ProfileView> self(this);
    m_context.store()->action(updatePath, JSON::object({{"avatar", address}}), m_page->route(), JSON::object(), this,
                              [self](JSON) {
                                  if (self)
                                      self->reload();
                              });
}

void ProfileView::openDevices()
{
    AppStore *store = m_context.store();
    QList<Route> path = store->profilePath();
    // The page is added to a copy of the current path, which is then set as a whole, so the
    // entries already there are kept.
    path.append(Route{Screen::devices});
    store->setProfilePath(std::move(path));
}

void ProfileView::askSignOut()
{
    // The button is disabled while busy, but this also covers a click that arrives by another way.
    if (m_context.store()->busy())
        return;
    ConfirmRequest request;
    request.title = QStringLiteral("退出登录");
    request.message = QStringLiteral("确认退出当前账号？");
    request.confirmLabel = QStringLiteral("退出");
    request.destructive = true;
    // The action captures the store and not the view, so a confirmed sign-out doesn't depend on
    // this page still existing. If the store is gone, nothing happens.
    const QPointer<AppStore> store(m_context.store());
    request.action = [store] {
        if (store)
            store->logout();
    };
    m_confirmation->present(std::move(request), {});
}
