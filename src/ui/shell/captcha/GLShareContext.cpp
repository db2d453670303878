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
    if (!context->create()) {
        delete context;
        return;
    }
    // The application object owns it and goes after the engine; nothing may see it once gone.
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
    // The engine's views share with it as they are. The attribute that asks Qt to make this context
    // at start is not set now: it only takes effect before the application object exists.
    qt_gl_set_global_share_context(context);
}

} // namespace GLShareContext
