#pragma once

#include <QString>
#include <QUrl>

// The captcha page's HTML, built from the template in the resources.
namespace CaptchaPage {

// Where the page comes from and what it loads: the web application's origin as base address
// and the provider's loader script, both deployment settings.
QUrl defaultBaseURL();
QUrl defaultLoaderURL();

// The business ID as the text of a one-element JSON array, safe to stand inside an inline
// script: quotes, backslashes and "/" are escaped by the serialiser, and "<", ">", "&" and the
// two line separators become \u escapes, so no "</script>" or "<!--" can end the script early.
QString encodedID(const QString &captchaID);

// The whole page for this business ID and loader script, in the light or dark appearance.
QString build(const QString &captchaID, const QUrl &loaderURL = defaultLoaderURL(), bool dark = false);

} // namespace CaptchaPage
