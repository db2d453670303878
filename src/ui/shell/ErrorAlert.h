#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QMessageBox;
class QWidget;

// The error alert of the root view: "提示" with the error text and one button "知道了". It
// opens over the sheet in front when there is one, so a window-modal sheet never blocks it.
// Any dismissal reports dismissed(); the alert itself never changes the error.
class ErrorAlert final : public QObject {
    Q_OBJECT
public:
    explicit ErrorAlert(QWidget *host);
    ~ErrorAlert() override;

    void setError(const std::optional<QString> &error);
    // The open alert, if any.
    QMessageBox *box() const;

    static QString title() { return QStringLiteral("提示"); }
    static QString buttonText() { return QStringLiteral("知道了"); }

signals:
    // The user closed the alert: the owner clears the error.
    void dismissed();

private:
    QWidget *parentForAlert() const;
    void close();

    QPointer<QWidget> m_host;
    QPointer<QMessageBox> m_box;
};
