#pragma once

#include "store/Route.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>

class AppStore;
class Avatar;
class ConfirmationAlert;
class ImageLoader;
class QLabel;
class QMenu;

// The signed-in user at the foot of the sidebar: avatar, display name and masked phone. The
// whole row opens the account menu: the profile pages (replacing the profile path), the
// downloads folder, the settings window, and sign-out behind a confirmation.
class AccountFooter final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccountFooter(AppStore *store, QWidget *parent = nullptr);
    ~AccountFooter() override;

    // The nickname, or the product's stand-in for a user without one.
    static QString displayName(const QString &nickname);

    // Where remote avatars come from; none: the initial is shown.
    void setImageLoader(ImageLoader *loader);
    // Opens the settings window; not set: the menu item does nothing.
    void setOpenSettings(std::function<void()> openSettings);
    // Shows the downloads folder; by default the product's folder in Downloads.
    void setRevealDownloads(std::function<void()> revealDownloads);

    QMenu *menu() const { return m_menu; }
    Avatar *avatar() const { return m_avatar; }
    QString name() const;
    QString phone() const;
    // The sign-out confirmation is showing.
    bool confirmLogout() const { return m_confirmLogout; }
    ConfirmationAlert *confirmation() const { return m_confirmation.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenu();
    void refresh();
    void styleLabels();
    void openProfile(QList<Route> path);
    void askLogout();
    void popUpMenu();

    AppStore *m_store;
    QMenu *m_menu;
    Avatar *m_avatar;
    QLabel *m_name;
    QLabel *m_phone;
    QLabel *m_ellipsis;
    std::unique_ptr<ConfirmationAlert> m_confirmation;
    bool m_confirmLogout = false;
    std::function<void()> m_openSettings;
    std::function<void()> m_revealDownloads;
};
