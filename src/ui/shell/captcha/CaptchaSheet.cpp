/*
 * Builds a sheet around a captcha view and routes the coordinator's two outcomes, a token or a
 * message, through finish(), which accepts the dialog and then runs the matching callback. The
 * coordinator is created before the view because the view factory receives it. The header's action
 * rejects the sheet, a path that reaches neither callback.
 */
#include "ui/shell/captcha/CaptchaSheet.h"

#include "ui/kit/sheets/SheetHeader.h"
#include "ui/shell/captcha/CaptchaCoordinator.h"
#include "ui/shell/captcha/CaptchaModule.h"

#include <QVBoxLayout>

CaptchaSheet::ViewFactory CaptchaSheet::webView(CaptchaViewOptions options)
{
    return [options](const QString &captchaID, CaptchaCoordinator *coordinator, QWidget *parent) -> QWidget * {
        return CaptchaModule::createView(captchaID, coordinator, options, parent);
    };
}

CaptchaSheet::CaptchaSheet(const QString &captchaID, Callback onVerified, Callback onError,
                           const ViewFactory &makeView, QWidget *parent)
    : SheetDialog(parent),
      m_coordinator(new CaptchaCoordinator(
          [this, onVerified](QString token) { finish(onVerified, token); },
          [this, onError](QString message) { finish(onError, message); }, this)),
      m_header(new SheetHeader(QStringLiteral("安全验证"), [this] { reject(); }, this))
{
    setObjectName(QStringLiteral("captchaSheet"));
    setWindowTitle(QStringLiteral("安全验证"));
    body()->addWidget(m_header);
    // An empty factory falls back to the web view with default options. A factory may also return
    // null, which leaves the sheet with its header alone.
    const ViewFactory factory = makeView ? makeView : webView();
    m_view = factory(captchaID, m_coordinator, this);
    if (m_view)
        body()->addWidget(m_view, 1);
}

void CaptchaSheet::finish(const Callback &callback, const QString &text)
{
    // The sheet closes first; what follows may raise an alert, which must not sit under it.
    accept();
    if (callback)
        callback(text);
}
