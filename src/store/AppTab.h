#pragma once

#include <QMetaType>

// The four areas of the sidebar, in the order of their menu commands.
enum class AppTab {
    inspiration,
    projects,
    assets,
    profile,
};

Q_DECLARE_METATYPE(AppTab)
