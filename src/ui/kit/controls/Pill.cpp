/*
 * Fixes the margins and font of a CapsuleLabel and adds nothing else.
 */
#include "ui/kit/controls/Pill.h"

#include "ui/kit/theme/Fonts.h"

Pill::Pill(const QString &text, BrandColor color, QWidget *parent)
    : CapsuleLabel(text, color, QMargins(8, 4, 8, 4), Fonts::weighted(Fonts::caption(), QFont::Medium), parent)
{
}
