#include "ui/shell/AreaRoot.h"

#include "ui/shell/PagePlaceholder.h"

#include <QString>
#include <QWidget>

namespace AreaRoot {

QWidget *make(AppTab tab, AppStore *store, QWidget *parent)
{
    Q_UNUSED(store);
    // The areas' own screens replace these stand-ins as they are built.
    switch (tab) {
    case AppTab::inspiration:
        return PagePlaceholder::make(QStringLiteral("灵感创作"), parent);
    case AppTab::projects:
        return PagePlaceholder::make(QStringLiteral("短剧创作"), parent);
    case AppTab::assets:
        return PagePlaceholder::make(QStringLiteral("资产中心"), parent);
    case AppTab::profile:
        return PagePlaceholder::make(QStringLiteral("个人设置"), parent);
    }
    return PagePlaceholder::make(QString(), parent);
}

} // namespace AreaRoot
