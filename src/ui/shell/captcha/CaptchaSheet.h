#pragma once

#include "ui/kit/sheets/SheetDialog.h"
#include "ui/shell/captcha/CaptchaViewOptions.h"

#include <functional>

class CaptchaCoordinator;
class SheetHeader;

// The captcha sheet: the header "安全验证" over the captcha page. The first result the page
// reports closes the sheet and is then handed on: a token to `onVerified`, a failure text to
// `onError`. Closing it with "关闭" or Escape hands on nothing.
class CaptchaSheet final : public SheetDialog {
    Q_OBJECT
public:
    using Callback = std::function<void(QString)>;
    // Builds the page's view around the sheet's coordinator. The web view by default; tests
    // that do not run the web engine give a stand-in.
    using ViewFactory = std::function<QWidget *(const QString &captchaID, CaptchaCoordinator *coordinator,
                                                QWidget *parent)>;
    static ViewFactory webView(CaptchaViewOptions options = {});

    CaptchaSheet(const QString &captchaID, Callback onVerified, Callback onError, const ViewFactory &makeView,
                 QWidget *parent = nullptr);

    CaptchaCoordinator *coordinator() const { return m_coordinator; }
    SheetHeader *header() const { return m_header; }
    QWidget *pageView() const { return m_view; }

private:
    void finish(const Callback &callback, const QString &text);

    CaptchaCoordinator *m_coordinator;
    SheetHeader *m_header;
    QWidget *m_view = nullptr;
};
