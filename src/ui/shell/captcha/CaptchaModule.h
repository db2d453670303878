#pragma once

#include "ui/shell/captcha/CaptchaViewOptions.h"

#include <QString>
#include <QtPlugin>

#include <functional>

class CaptchaCoordinator;
class QWidget;

// What the captcha module offers: the captcha page in a web view (the module brings the web
// engine with it).
class CaptchaBackend {
public:
    virtual ~CaptchaBackend(); // defined once, so its type information lives in the library alone
    virtual QWidget *createView(const QString &captchaID, CaptchaCoordinator *coordinator,
                                const CaptchaViewOptions &options, QWidget *parent) = 0;
};

#define MiravelCaptchaBackend_iid "app.miravel.CaptchaBackend/1"
Q_DECLARE_INTERFACE(CaptchaBackend, MiravelCaptchaBackend_iid)

namespace CaptchaModule {

QString defaultModule();

// The page's view from the module. When the module cannot be loaded, an empty stand-in, and the
// coordinator then hears the loading failure as the page's own, so the sheet closes and the
// failure text reaches the user like any page failure.
QWidget *createView(const QString &captchaID, CaptchaCoordinator *coordinator, const CaptchaViewOptions &options,
                    QWidget *parent, const QString &module = defaultModule());

// The text the user sees when the page's components cannot be loaded.
QString loadFailureText();

} // namespace CaptchaModule
