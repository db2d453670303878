#pragma once

#include "store/Route.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>

class AppStore;
class PageContext;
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
    // Avatars come from the context's image loader; the menu opens its settings and downloads.
    explicit AccountFooter(PageContext &context, QWidget *parent = nullptr);
    ~AccountFooter() override;

    // The nickname, or the product's stand-in for a user without one.
    static QString displayName(const QString &nickname);

    QMenu *menu() const { return m_menu; }
    Avatar *avatar() const { return m_avatar; }
    QString name() const;
    QString phone() const;
    // The sign-out confirmation is showing.
    bool confirmLogout() const { return m_confirmLogout; }
    ConfirmationAlert *confirmation() const { return m_confirmation.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildMenu();
    void refresh();
    void openProfile(QList<Route> path);
    void askLogout();
    void popUpMenu();

    PageContext &m_context;
    AppStore *m_store;
    QMenu *m_menu;
    Avatar *m_avatar;
    QLabel *m_name;
    QLabel *m_phone;
    QLabel *m_ellipsis;
    std::unique_ptr<ConfirmationAlert> m_confirmation;
    bool m_confirmLogout = false;
};
