#pragma once

#include "ui/shell/captcha/CaptchaPage.h"

#include <QUrl>

// Where the captcha view's page comes from and what it loads.
struct CaptchaViewOptions {
    QUrl baseURL = CaptchaPage::defaultBaseURL();
    QUrl loaderURL = CaptchaPage::defaultLoaderURL();
};
