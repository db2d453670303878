/*
 * Shows one confirmation at a time as a message box and reports how it ended. present() closes an
 * earlier box, builds the new one and moves both callbacks into the handler of its finished
 * signal. m_box tracks the box on show, so that a replacement or the destructor can remove it
 * through closeQuietly() without running either callback.
 */
#include "ui/kit/sheets/ConfirmationAlert.h"

#include "ui/kit/controls/PlainText.h"
#include "ui/kit/sheets/DialogKeys.h"
#include "ui/kit/theme/Tone.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

ConfirmationAlert::ConfirmationAlert(QWidget *host) : QObject(host), m_host(host) {}

ConfirmationAlert::~ConfirmationAlert()
{
    closeQuietly();
}

void ConfirmationAlert::present(ConfirmRequest request, std::function<void()> onClosed)
{
    // Must come before the parent is looked up: an old alert still open could be the active modal
    // widget, and the new box would then be destroyed along with it.
    closeQuietly();
    // Above an open sheet when there is one, so the alert is never blocked by it.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent && m_host)
        parent = m_host->window();
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("confirmation"));
    box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(request.title);
    box->setText(request.title);
    box->setInformativeText(request.message);
    PlainText::apply(box); // titles and messages may quote names the user or the service chose
    box->setIcon(QMessageBox::NoIcon);
    QPushButton *confirm = box->addButton(request.confirmLabel,
                                          request.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    if (request.destructive)
        Tones::apply(confirm, Tone::danger);
    QPushButton *cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Cancel is both the default and the escape button, so confirming takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    DialogKeys::guardAlert(box);
    m_box = box;
    connect(box, &QMessageBox::finished, this,
            [this, box, confirm, action = std::move(request.action), onClosed = std::move(onClosed)] {
                const bool confirmed = box->clickedButton() == confirm;
                box->disconnect(this);
                box->deleteLater();
                if (m_box == box)
                    m_box = nullptr;
                // The screen is told before the action runs, and m_box is already cleared, so
                // either callback can present another request.
                if (onClosed)
                    onClosed();
                if (confirmed && action)
                    action();
            });
    box->open();
}

void ConfirmationAlert::closeQuietly()
{
    if (QMessageBox *box = m_box) {
        m_box = nullptr;
        // Disconnected before hiding, so nothing the box emits from here on reaches the callbacks.
        box->disconnect(this);
        box->hide();
        box->deleteLater();
    }
}
