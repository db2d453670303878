#include "ui/kit/theme/Fonts.h"

#include <QGuiApplication>

namespace Fonts {

QFont system(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

QFont largeTitle() { return system(26); }
QFont title() { return system(22); }
QFont title2() { return system(18); }
QFont title3() { return system(16); }
QFont headline() { return system(14, QFont::DemiBold); }
QFont body() { return system(14); }
QFont callout() { return system(13); }
QFont subheadline() { return system(12); }
QFont footnote() { return system(11); }
QFont caption() { return system(11); }
QFont caption2() { return system(10); }

} // namespace Fonts
