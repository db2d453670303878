#pragma once

#include "ui/shell/captcha/CaptchaSheet.h"

#include <QPointer>
#include <QWidget>

class AppStore;
class BusyRow;
class CaptchaSheet;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class SheetDialog;

// The sign-in screen: a card with the artwork and the form for phone number and SMS code. A
// code is requested through the captcha sheet; the connection settings open as a sheet from
// the link at the bottom. It holds only its field texts and its two sheets; all work goes
// through the store. Built afresh each time the root view shows it.
class LoginView final : public QWidget {
    Q_OBJECT
public:
    enum class Field { phone, code };

    // The card at the design's text size: larger desktop text widens its form column and
    // the fields, buttons and marks in it, and makes the card taller when the form needs it.
    static constexpr QSize cardSize{820, 520};
    static constexpr int artWidth = 360;
    static constexpr int tickInterval = 1000;

    explicit LoginView(AppStore *store, QWidget *parent = nullptr);

    // The captcha page's view; the web view unless a test gives its own.
    void setCaptchaViewFactory(CaptchaSheet::ViewFactory factory);

    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *codeField() const { return m_code; }
    QPushButton *sendCodeButton() const { return m_sendCode; }
    QPushButton *signInButton() const { return m_signIn; }
    QPushButton *settingsLink() const { return m_settingsLink; }
    CaptchaSheet *captchaSheet() const { return m_captchaSheet; }
    SheetDialog *settingsSheet() const { return m_settingsSheet; }

    // Does nothing while busy or unless both fields are full; otherwise signs in.
    void submit();
    // One tick of the one-second timeline: the send-code title and state from the clock.
    void tick();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildArt(QWidget *parent);
    QWidget *buildForm(QWidget *parent);
    QLineEdit *buildField(const QString &placeholder, const QString &name, QWidget *parent);
    void filter(QLineEdit *field, qsizetype limit);
    void phoneReturned();
    void openCaptcha();
    void openSettings();
    void updateSignIn();
    QRect cardRect() const;

    AppStore *m_store;
    CaptchaSheet::ViewFactory m_captchaViewFactory;
    QWidget *m_card;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_sendCode = nullptr;
    QPushButton *m_signIn = nullptr;
    BusyRow *m_busyRow = nullptr;
    QPushButton *m_settingsLink = nullptr;
    QTimer *m_timeline;
    QPointer<CaptchaSheet> m_captchaSheet;
    QPointer<SheetDialog> m_settingsSheet;
};
