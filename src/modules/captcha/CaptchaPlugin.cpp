#include "CaptchaPlugin.h"

#include "CaptchaView.h"

QWidget *CaptchaPlugin::createView(const QString &captchaID, CaptchaCoordinator *coordinator,
                                   const CaptchaViewOptions &options, QWidget *parent)
{
    return new CaptchaView(captchaID, coordinator, options, parent);
}
