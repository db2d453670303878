/*
 * Supplies the first page of a sidebar area: what the context's factories build comes first, and a
 * null answer from them gives way to a placeholder carrying the area's title.
 */
#include "ui/shell/AreaRoot.h"

#include "ui/kit/page/PageContext.h"
#include "ui/shell/PagePlaceholder.h"

#include <QString>
#include <QWidget>

namespace AreaRoot {

namespace {

QString title(AppTab tab)
{
    switch (tab) {
    case AppTab::inspiration:
        return QStringLiteral("灵感创作");
    case AppTab::projects:
        return QStringLiteral("短剧创作");
    case AppTab::assets:
        return QStringLiteral("资产中心");
    case AppTab::profile:
        return QStringLiteral("个人设置");
    }
    // A value outside the four enumerators gets an empty title.
    return {};
}

} // namespace

QWidget *make(AppTab tab, PageContext &context, QWidget *parent)
{
    if (QWidget *page = context.factories().makeRoot(tab, context, parent))
        return page;
    return PagePlaceholder::make(title(tab), parent);
}

} // namespace AreaRoot
