/*
 * Turns a route into a title and a page, then fills the view with that page. A page made by the
 * context's factories comes first; a placeholder steps in when they return null. The title from
 * destination() is a fallback for both cases, and the view ends up with whatever title its page
 * carries.
 */
#include "ui/shell/RouteView.h"

#include "ui/kit/page/PageContext.h"
#include "ui/shell/PagePlaceholder.h"

#include <QVBoxLayout>

RouteView::RouteView(PageContext &context, Route route, QWidget *parent)
    : QWidget(parent), m_route(std::move(route)), m_page(nullptr)
{
    setObjectName(QStringLiteral("routeView"));
    // The parameter was moved from in the initializer list, so only m_route holds the route from
    // here on.
    const Destination target = destination(m_route);
    m_page = build(context, m_route, target, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // Read after build() has settled the title, and copied once: a later change of the page's
    // title does not reach the view.
    setWindowTitle(m_page->windowTitle());
}

RouteView::Destination RouteView::destination(const Route &route)
{
    switch (route.screen) {
    case Screen::home:
        return {Page::placeholder, QStringLiteral("灵感创作"), {}};
    case Screen::assets:
        return {Page::placeholder, QStringLiteral("资产中心"), {}};
    case Screen::projects:
        return {Page::placeholder, QStringLiteral("短剧创作"), {}};
    case Screen::teams:
        return {Page::placeholder, QStringLiteral("工作空间"), {}};
    case Screen::profile:
        return {Page::placeholder, QStringLiteral("个人设置"), {}};
    case Screen::purchase:
        // An empty item starts on "plan"; any other item is passed on as it is.
        return {Page::purchase, QStringLiteral("会员与积分"),
                route.item.isEmpty() ? QStringLiteral("plan") : route.item};
    case Screen::devices:
        return {Page::devices, QStringLiteral("登录设备"), {}};
    case Screen::project:
    case Screen::global:
    case Screen::player:
        return {Page::projectContainer, QStringLiteral("项目工作台"), rawValue(route.screen)};
    case Screen::episode:
        return {Page::episode, QStringLiteral("剧集制作"), {}};
    case Screen::materials:
        return {Page::materialLibrary, QStringLiteral("项目素材"), {}};
    case Screen::material:
        return {Page::materialDetail, QStringLiteral("素材详情"), {}};
    case Screen::storyboard:
        return {Page::storyboard, QStringLiteral("分镜制作"), {}};
    }
    // Reached only by a value outside the cases above, and gives a placeholder with an empty
    // title.
    return {};
}

QWidget *RouteView::build(PageContext &context, const Route &route, const Destination &destination, QWidget *parent)
{
    if (QWidget *page = context.factories().makeRoute(route, context, parent)) {
        if (page->windowTitle().isEmpty())
            page->setWindowTitle(destination.title);
        return page;
    }
    return PagePlaceholder::make(destination.title, parent);
}
