#pragma once

#include "core/JSON.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class ConfirmationAlert;
class ElidedLabel;
class LocalFile;
class MediaPicker;
class PageContext;
class PageLifecycle;
class PageModel;
class PointsCard;
class ProfileAvatar;
class ProfileRow;
class PurchaseEntry;
class QLabel;
class QScrollArea;
class SheetPresenter;
class SignOutButton;

// The root page of the profile area: who is signed in, the selected workspace's points, the way
// to buying, the account's settings (nickname, avatar, workspace, signed-in devices, the
// service address in use), sign-out and the client's version.
class ProfileView final : public QWidget {
    Q_OBJECT
public:
    explicit ProfileView(PageContext &context, QWidget *parent = nullptr);
    ~ProfileView() override;

    // The nickname, or the product's stand-in for a user without one.
    static QString displayName(const JSON &user);
    // The host of the service address; the whole text when it names none.
    static QString hostText(const QString &apiURL);
    // What the points card shows instead of balances: the summary's own failure, else the
    // failed first load; nothing once the page has loaded.
    static std::optional<QString> pointsError(const JSON &data, bool loaded, const std::optional<QString> &loadError);
    // "Miravel <platform> " followed by the version.
    static QString versionLine(const QString &version);

    PageModel *page() const { return m_page; }
    // The profile shown: the page's once it has loaded, the store's before.
    JSON user() const;

    QString shownName() const;
    QString shownPhone() const;
    ProfileAvatar *avatar() const { return m_avatar; }
    PointsCard *pointsCard() const { return m_points; }
    PurchaseEntry *purchaseEntry() const { return m_purchase; }
    ProfileRow *nicknameRow() const { return m_nickname; }
    ProfileRow *avatarRow() const { return m_avatarRow; }
    ProfileRow *workspaceRow() const { return m_workspace; }
    ProfileRow *devicesRow() const { return m_devices; }
    ProfileRow *connectionRow() const { return m_connection; }
    SignOutButton *signOutButton() const { return m_signOut; }
    QString versionText() const;
    SheetPresenter *sheets() const { return m_sheets; }
    ConfirmationAlert *confirmation() const { return m_confirmation; }
    MediaPicker *picker() const { return m_picker; }

private:
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildSettings(QWidget *parent);
    void render();
    void reload();
    void openNicknameForm();
    void avatarPicked(LocalFile file);
    void avatarUploaded(const QString &address);
    void openDevices();
    void askSignOut();

    PageContext &m_context;
    PageModel *m_page;
    PageLifecycle *m_lifecycle;
    QScrollArea *m_scroll;
    ProfileAvatar *m_avatar;
    ElidedLabel *m_name;
    QLabel *m_phone;
    PointsCard *m_points;
    PurchaseEntry *m_purchase;
    ProfileRow *m_nickname;
    ProfileRow *m_avatarRow;
    ProfileRow *m_workspace;
    ProfileRow *m_devices;
    ProfileRow *m_connection;
    SignOutButton *m_signOut;
    QLabel *m_version;
    SheetPresenter *m_sheets;
    ConfirmationAlert *m_confirmation;
    MediaPicker *m_picker;
};
