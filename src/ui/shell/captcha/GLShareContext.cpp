#include "ui/shell/captcha/GLShareContext.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt's setter of the global share context; exported by QtGui for the web engine's benefit but
// declared in no public header.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace GLShareContext {

void ensure()
{
    if (QOpenGLContext::globalShareContext() || !QCoreApplication::instance())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Handed over even when it cannot be made (no GL on the platform or display), as Qt does with
    // the one it makes at start: the engine asks it for its format, finds it invalid and then draws
    // in software. Without one it has nothing to ask and crashes.
    context->create();
    // The application object owns it and goes after the engine; nothing may see it once gone.
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
    // The engine's views share with it as they are. The attribute that asks Qt to make this context
    // at start is not set now: it only takes effect before the application object exists.
    qt_gl_set_global_share_context(context);
}

} // namespace GLShareContext
