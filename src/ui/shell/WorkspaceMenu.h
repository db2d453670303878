#pragma once

#include <QAbstractButton>

class AppStore;
class QMenu;

// The workspace pop-up at the top of the sidebar: the product mark, "Miravel" and the current
// workspace's name. Its menu switches workspace in one click (the current one carries a
// checkmark) and opens the workspace sheet. Disabled while the store is busy.
class WorkspaceMenu final : public QAbstractButton {
    Q_OBJECT
public:
    explicit WorkspaceMenu(AppStore *store, QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    // The workspace name shown under the product name.
    QString caption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateState();
    void rebuild();
    void popUpMenu();

    AppStore *m_store;
    QMenu *m_menu;
};
