#include "ui/shell/captcha/CaptchaModule.h"

#include "ui/kit/media/ModuleLoader.h"
#include "ui/shell/captcha/CaptchaCoordinator.h"
#include "ui/shell/captcha/GLShareContext.h"

#include <QJsonValue>
#include <QPointer>
#include <QTimer>
#include <QWidget>

CaptchaBackend::~CaptchaBackend() = default;

namespace CaptchaModule {

QString defaultModule()
{
    return QStringLiteral("miravel_captcha");
}

QString loadFailureText()
{
    return QStringLiteral("验证组件加载失败，请检查网络后重试");
}

QWidget *createView(const QString &captchaID, CaptchaCoordinator *coordinator, const CaptchaViewOptions &options,
                    QWidget *parent, const QString &module)
{
    GLShareContext::ensure();
    QString error;
    if (auto *backend = qobject_cast<CaptchaBackend *>(ModuleLoader::instance(module, &error)))
        return backend->createView(captchaID, coordinator, options, parent);
    qWarning("The captcha page is unavailable: %s", qPrintable(error));
    auto *standIn = new QWidget(parent);
    standIn->setObjectName(QStringLiteral("captchaUnavailable"));
    // Reported once the sheet is open, as the page would: a failure while it is still being
    // built would close a sheet that is not shown yet.
    QPointer<CaptchaCoordinator> guarded = coordinator;
    QTimer::singleShot(0, standIn, [guarded] {
        if (guarded)
            guarded->receive(CaptchaCoordinator::Channel::failed, QJsonValue(loadFailureText()), true);
    });
    return standIn;
}

} // namespace CaptchaModule
