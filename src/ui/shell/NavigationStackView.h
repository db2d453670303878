#pragma once

#include "store/Route.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;

// A navigation stack over a path of routes: the root page below, one page per route above it.
// Pages of routes still on the path are kept when the path changes, the others are deleted,
// and new routes get pages from the factory, so a page lives exactly as long as its route is
// on the path. Going back asks the owner to write the shortened path (backRequested); the
// stack follows only setPath().
class NavigationStackView final : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget *(const Route &route, QWidget *parent)>;

    NavigationStackView(QWidget *root, PageFactory factory, QWidget *parent = nullptr);

    void setPath(const QList<Route> &path);
    QList<Route> path() const { return m_path; }
    // The page of the route at index of the path; nullptr outside it.
    QWidget *page(int index) const;
    QWidget *rootPage() const { return m_root; }
    QWidget *currentPage() const;

signals:
    // The user went back: the path without its last route.
    void backRequested(const QList<Route> &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void goBack();
    void restoreFocus();
    void updateHeader();

    QWidget *m_root;
    PageFactory m_factory;
    QWidget *m_header;
    QToolButton *m_back;
    QLabel *m_title;
    QStackedWidget *m_stack;
    QList<Route> m_path;
    QList<QWidget *> m_pages; // one per route of m_path, owned by m_stack
    QHash<QWidget *, QPointer<QWidget>> m_focus; // per covered page, what had the focus in it
};
