/*
 * Derives text sizes and lengths from the application font. That font's pixel size is divided by
 * the design's 14 to give a ratio of at least 1, which multiplies the design's values; the named
 * styles are fixed design sizes sent through this chain. The application font is read at each
 * call, so a font handed out earlier keeps its size when the application font changes.
 */
#include "ui/kit/theme/Fonts.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace Fonts {

namespace {

constexpr qreal designBody = 14;

} // namespace

qreal bodyPixels(const QFont &applicationFont)
{
    // A font set in points reports a pixel size of -1 and goes on to the conversion below.
    if (applicationFont.pixelSize() > 0)
        return applicationFont.pixelSize();
    // Points become pixels at the screen's logical resolution, as Qt draws them; a desktop's
    // "large text" raises that resolution.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96;
    // 12 points at 96 dots per inch become 12 * 96 / 72 = 16 pixels.
    return applicationFont.pointSizeF() > 0 ? applicationFont.pointSizeF() * dpi / 72 : designBody;
}

qreal ratio(const QFont &applicationFont)
{
    // An application font of 12 pixels would give 0.86, which is raised to 1.
    return qMax<qreal>(1, bodyPixels(applicationFont) / designBody);
}

int scaled(int designPixels, const QFont &applicationFont)
{
    // With an application font of 21 pixels the ratio is 1.5, so 11 becomes 16.5 and rounds to 17.
    // A design length of 0 gives 1, not 0.
    return qMax(1, int(std::lround(designPixels * ratio(applicationFont))));
}

int scaled(int designPixels)
{
    return scaled(designPixels, QGuiApplication::font());
}

QFont unscaled(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, pixelSize));
    font.setWeight(weight);
    return font;
}

QFont system(int designPixels, QFont::Weight weight)
{
    return unscaled(scaled(designPixels, QGuiApplication::font()), weight);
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
