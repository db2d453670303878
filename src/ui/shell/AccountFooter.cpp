/*
 * Makes one clickable row of child widgets that mirror the signed-in user, with a menu that acts
 * through the store and the page context. The constructor fills the row with refresh(), which runs
 * again on userChanged, and a click opens the menu through popUpMenu(). Profile entries go through
 * openProfile(), which sets the store's tab and path. Sign-out goes through askLogout(), which
 * leaves the logout to the confirmation's action.
 */
#include "ui/shell/AccountFooter.h"

#include "core/rules/Validation.h"
#include "store/AppStore.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/PlainText.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/sheets/ConfirmRequest.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/kit/page/PageContext.h"
#include "ui/shell/Avatar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int avatarSize = 28; // beside text of the design's size

QLabel *makeLabel(const QString &objectName, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    // Lets clicks and hovering over the text reach the row itself, which is the actual button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The width hint is ignored, so a long name cannot widen the sidebar; the label takes what the
    // layout leaves.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

AccountFooter::AccountFooter(PageContext &context, QWidget *parent)
    : QAbstractButton(parent), m_context(context), m_store(context.store()), m_menu(new QMenu(this)),
      m_avatar(new Avatar(context.images(), {}, {}, Fonts::scaled(avatarSize), this)),
      m_name(makeLabel(QStringLiteral("accountName"), Fonts::weighted(Fonts::callout(), QFont::Medium), this)),
      m_phone(makeLabel(QStringLiteral("accountPhone"), Fonts::caption(), this)), m_ellipsis(new QLabel(this)),
      m_confirmation(std::make_unique<ConfirmationAlert>(this))
{
    setObjectName(QStringLiteral("accountFooter"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_menu->setObjectName(QStringLiteral("accountMenu"));
    m_ellipsis->setAttribute(Qt::WA_TransparentForMouseEvents);
    Tones::apply(m_name, Tone::text);
    Tones::apply(m_phone, Tone::muted);

    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    text->setContentsMargins(0, 0, 0, 0);
    text->addWidget(m_name);
    text->addWidget(m_phone);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addWidget(m_ellipsis, 0, Qt::AlignVCenter);

    buildMenu();
    SymbolBinding::bind(m_ellipsis, {QStringLiteral("ellipsis"), Brand::muted, 16});
    refresh();
    connect(m_store, &AppStore::userChanged, this, &AccountFooter::refresh);
    connect(this, &QAbstractButton::clicked, this, &AccountFooter::popUpMenu);
}

// Defined here, where ConfirmationAlert is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
AccountFooter::~AccountFooter() = default;

QString AccountFooter::displayName(const QString &nickname)
{
    return nickname.isEmpty() ? QStringLiteral("Miravel用户") : nickname;
}

QString AccountFooter::name() const
{
    return m_name->text();
}

QString AccountFooter::phone() const
{
    // isHidden() reports only the label's own hiding by refresh(). isVisible() would also be false
    // while the window is not shown, and the number would be lost.
    return m_phone->isHidden() ? QString() : m_phone->text();
}

void AccountFooter::buildMenu()
{
    auto add = [this](const QString &text, const QString &objectName, auto slot) {
        QAction *action = m_menu->addAction(text);
        action->setObjectName(objectName);
        connect(action, &QAction::triggered, this, slot);
    };
    // An empty path opens the profile area at its root; the next two entries put a single page on
    // it.
    add(QStringLiteral("个人设置"), QStringLiteral("profileAction"), [this] { openProfile({}); });
    add(QStringLiteral("会员与积分"), QStringLiteral("purchaseAction"),
        [this] { openProfile({Route{Screen::purchase}}); });
    add(QStringLiteral("登录设备"), QStringLiteral("devicesAction"), [this] { openProfile({Route{Screen::devices}}); });
    m_menu->addSeparator();
    add(QStringLiteral("打开下载文件夹"), QStringLiteral("downloadsAction"), [this] { m_context.revealDownloads(); });
    add(PlatformWords::preferencesCommand(), QStringLiteral("settingsAction"), [this] { m_context.openSettings(); });
    m_menu->addSeparator();
    add(QStringLiteral("退出登录"), QStringLiteral("logoutAction"), [this] { askLogout(); });
}

void AccountFooter::openProfile(QList<Route> path)
{
    // The profile area's stack is replaced whole, never pushed onto.
    m_store->setSelectedTab(AppTab::profile);
    m_store->setProfilePath(std::move(path));
}

void AccountFooter::askLogout()
{
    m_confirmLogout = true;
    ConfirmRequest request;
    request.title = QStringLiteral("确认退出当前账号？");
    request.confirmLabel = QStringLiteral("退出登录");
    request.destructive = true;
    // The action may run after the store is gone, so it holds a guarded pointer and then does
    // nothing. The callback given to present() resets m_confirmLogout, which was set before the
    // alert appears.
    const QPointer<AppStore> store(m_store);
    request.action = [store] {
        if (store)
            store->logout();
    };
    m_confirmation->present(std::move(request), [this] { m_confirmLogout = false; });
}

void AccountFooter::popUpMenu()
{
    // Opens upwards from the row's top edge: the row sits at the foot of the window.
    const QSize size = m_menu->sizeHint();
    // A menu 200 pixels high is placed at y -200 relative to the row, so its lower edge meets the
    // row's top. The 14 matches the row's left margin.
    m_menu->popup(mapToGlobal(QPoint(14, -size.height())));
}

void AccountFooter::refresh()
{
    const JSON &user = m_store->user();
    const QString name = displayName(user.text(u"nickname"));
    const QString phone = Validation::maskedPhone(user.text(u"phone"));
    m_name->setText(name);
    m_phone->setText(phone);
    // An empty number hides the label, which leaves the name alone beside the avatar.
    m_phone->setVisible(!phone.isEmpty());
    m_avatar->setName(name);
    m_avatar->setUrl(user.text(u"avatar"));
    setAccessibleName(name);
    PlainText::setToolTip(this, name);
}

// QAbstractButton draws nothing itself, so the hover fill and the one-pixel top border are painted
// here, beneath the child widgets. WA_Hover, set in the constructor, triggers the repaint when the
// pointer enters or leaves.
void AccountFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool dark = Brand::isDark(palette());
    if (underMouse())
        painter.fillRect(rect(), Brand::hover.resolve(dark));
    painter.fillRect(QRect(0, 0, width(), 1), Brand::border.resolve(dark));
}
