#include "ui/kit/controls/StatusBadge.h"

#include "core/rules/Labels.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"

StatusBadge::StatusBadge(const QString &value, QWidget *parent)
    : CapsuleLabel({}, Brand::warning, QMargins(8, 3, 8, 3), Fonts::caption(), parent)
{
    setValue(value);
}

BrandColor StatusBadge::family(const QString &value)
{
    if (value == u"failed" || value == u"rejected")
        return Brand::danger;
    if (value == u"completed" || value == u"approved" || value == u"active")
        return Brand::green;
    return Brand::warning;
}

void StatusBadge::setValue(const QString &value)
{
    m_value = value;
    setText(statusLabel(value));
    setColor(family(value));
    // Hide for an empty word, and show again only what this badge hid itself; a badge without a
    // parent is a window and stays for its owner to show.
    if (value.isEmpty()) {
        hide();
        m_hiddenWhenEmpty = true;
    } else if (m_hiddenWhenEmpty) {
        m_hiddenWhenEmpty = false;
        if (parentWidget())
            show();
    }
}
