#pragma once

#include "ui/kit/sheets/ConfirmRequest.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <QMessageBox>
class QWidget;

// Shows a screen's ConfirmRequest as a window-modal alert: the title as its text, the message
// as informative text, the confirming button (in the danger colour when destructive) and
// "取消". Confirming runs the action once; either button ends in onClosed, where the screen
// clears its request. A new request replaces a shown one without reporting the old one.
class ConfirmationAlert final : public QObject {
    Q_OBJECT
public:
    explicit ConfirmationAlert(QWidget *host);
    ~ConfirmationAlert() override;

    void present(ConfirmRequest request, std::function<void()> onClosed);
    QMessageBox *current() const { return m_box; }

private:
    void closeQuietly();

    QPointer<QWidget> m_host;
    QPointer<QMessageBox> m_box;
};
