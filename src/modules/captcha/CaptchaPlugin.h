#pragma once

#include "ui/shell/captcha/CaptchaModule.h"

#include <QObject>

// The captcha module's root object: builds the captcha page's web view.
class CaptchaPlugin final : public QObject, public CaptchaBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MiravelCaptchaBackend_iid)
    Q_INTERFACES(CaptchaBackend)
public:
    QWidget *createView(const QString &captchaID, CaptchaCoordinator *coordinator,
                        const CaptchaViewOptions &options, QWidget *parent) override;
};
