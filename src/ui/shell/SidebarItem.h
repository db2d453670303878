#pragma once

#include "store/AppTab.h"

#include <QString>

// What the sidebar has selected: one of the areas, or a conversation of the inspiration area by
// its id. Two items are equal by kind and payload only.
struct SidebarItem {
    enum class Kind { tab, conversation };

    Kind kind = Kind::tab;
    AppTab area = AppTab::inspiration;
    QString conversationID;

    static SidebarItem tab(AppTab area) { return {Kind::tab, area, {}}; }
    static SidebarItem conversation(QString id) { return {Kind::conversation, AppTab::inspiration, std::move(id)}; }

    friend bool operator==(const SidebarItem &a, const SidebarItem &b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind == Kind::tab ? a.area == b.area : a.conversationID == b.conversationID;
    }
};
