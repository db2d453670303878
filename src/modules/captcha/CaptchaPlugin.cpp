#include "CaptchaPlugin.h"

#include "CaptchaView.h"

#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace {

// The engine's view is a Qt Quick scene. Where the application's shared GL context could not be
// made, no GL context can be, and the engine draws the page in software: the scene is then drawn
// in software too. Left on GL, it would have the window compose through GL, which fails there.
void drawSceneInSoftwareWithoutGL()
{
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (shared && !shared->isValid() && QQuickWindow::graphicsApi() != QSGRendererInterface::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

QWidget *CaptchaPlugin::createView(const QString &captchaID, CaptchaCoordinator *coordinator,
                                   const CaptchaViewOptions &options, QWidget *parent)
{
    drawSceneInSoftwareWithoutGL();
    return new CaptchaView(captchaID, coordinator, options, parent);
}
