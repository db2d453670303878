#include "ui/shell/captcha/CaptchaPage.h"

#include "core/JSON.h"
#include "ui/kit/theme/Brand.h"

#include <QFile>

int qInitResources_captcha();

namespace CaptchaPage {

namespace {

const QString idMarker = QStringLiteral("@CAPTCHA_ID_ARRAY@");
const QString loaderMarker = QStringLiteral("@LOADER_URL@");
const QString schemeMarker = QStringLiteral("@COLOR_SCHEME@");
const QString textMarker = QStringLiteral("@TEXT_COLOR@");

// The application's text colour as a CSS colour (alpha from 0 to 1).
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

QString pageTemplate()
{
    // The template lives in a static library, so its registration is pulled in explicitly.
    [[maybe_unused]] static const int registered = qInitResources_captcha();
    QFile file(QStringLiteral(":/captcha/captcha.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

QUrl defaultBaseURL()
{
    return QUrl(QStringLiteral(MIRAVEL_WEB_ORIGIN));
}

QUrl defaultLoaderURL()
{
    return QUrl(QStringLiteral(MIRAVEL_CAPTCHA_LOADER_URL));
}

QString encodedID(const QString &captchaID)
{
    QString text = QString::fromUtf8(JSON::array({JSON(captchaID)}).serialized());
    if (!text.startsWith(u'[') || !text.endsWith(u']'))
        return QStringLiteral("[\"\"]");
    text.replace(u'<', QStringLiteral("\\u003c"));
    text.replace(u'>', QStringLiteral("\\u003e"));
    text.replace(u'&', QStringLiteral("\\u0026"));
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

QString build(const QString &captchaID, const QUrl &loaderURL, bool dark)
{
    const QString page = pageTemplate();
    const qsizetype idAt = page.indexOf(idMarker);
    if (idAt < 0)
        return {};
    // Split at the marker rather than replace: nothing inserted is ever searched again.
    QString head = page.first(idAt);
    const QString tail = page.sliced(idAt + idMarker.size());
    head.replace(loaderMarker, loaderURL.toString(QUrl::FullyEncoded).toHtmlEscaped());
    // The page follows the application's appearance, not the desktop's.
    head.replace(schemeMarker, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    head.replace(textMarker, cssColor(Brand::text.resolve(dark)));
    return head + encodedID(captchaID) + tail;
}

} // namespace CaptchaPage
