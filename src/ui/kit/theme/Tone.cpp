/*
 * Marks a widget with its tone as a dynamic property and polishes it again, so that the style
 * sheet rules for that value take effect at once. The strings from name are what those rules
 * compare with, so a renamed one has to change on both sides.
 */
#include "ui/kit/theme/Tone.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace Tones {

const char *name(Tone tone)
{
    switch (tone) {
    case Tone::text:
        return "text";
    case Tone::soft:
        return "soft";
    case Tone::muted:
        return "muted";
    case Tone::green:
        return "green";
    case Tone::warning:
        return "warning";
    case Tone::danger:
        return "danger";
    case Tone::onAccent:
        return "onAccent";
    case Tone::overArt:
        return "overArt";
    case Tone::overArtSoft:
        return "overArtSoft";
    }
    return "text";
}

void apply(QWidget *widget, Tone tone)
{
    widget->setProperty("tone", QString::fromLatin1(name(tone)));
    // A property selector is matched at polish time only.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace Tones
