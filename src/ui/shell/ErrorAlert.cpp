#include "ui/shell/ErrorAlert.h"

#include "ui/kit/controls/PlainText.h"
#include "ui/kit/sheets/DialogKeys.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

ErrorAlert::ErrorAlert(QWidget *host) : QObject(host), m_host(host) {}

ErrorAlert::~ErrorAlert()
{
    close();
}

QMessageBox *ErrorAlert::box() const
{
    return m_box;
}

void ErrorAlert::setError(const std::optional<QString> &error)
{
    if (!error) {
        close();
        return;
    }
    if (m_box) {
        m_box->setText(*error);
        return;
    }
    auto *box = new QMessageBox(parentForAlert());
    box->setObjectName(QStringLiteral("errorAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::NoIcon);
    PlainText::apply(box); // service text: markup in it is shown, never followed
    box->setWindowTitle(title());
    box->setText(*error);
    QPushButton *button = box->addButton(buttonText(), QMessageBox::RejectRole);
    button->setObjectName(QStringLiteral("errorAlertButton"));
    box->setDefaultButton(button);
    box->setEscapeButton(button);
    DialogKeys::guardAlert(box);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QDialog::finished, this, [this, box] {
        if (m_box != box)
            return; // closed by us after the error went away
        m_box = nullptr;
        emit dismissed();
    });
    m_box = box;
    box->open();
}

QWidget *ErrorAlert::parentForAlert() const
{
    QWidget *window = m_host ? m_host->window() : nullptr;
    // The sheet in front of our window, when there is one: the alert must not hide behind it.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        for (QWidget *w = modal; w; w = w->parentWidget()) {
            if (w == window)
                return modal;
        }
    }
    return window;
}

void ErrorAlert::close()
{
    if (!m_box)
        return;
    QMessageBox *box = m_box;
    m_box = nullptr;
    box->setText(QString()); // empty while closing
    box->close();
}
