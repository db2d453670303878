#include "MediaPicker.h"

#include "core/Errors.h"
#include "ui/kit/controls/PlainText.h"
#include "ui/kit/sheets/DialogKeys.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace {

QString filterLabel(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("图片");
    case MediaKind::video:
        return QStringLiteral("视频");
    case MediaKind::audio:
        return QStringLiteral("音频");
    case MediaKind::script:
        return QStringLiteral("文档");
    }
    return {};
}

} // namespace

MediaPicker::MediaPicker(QWidget *host) : QObject(host), m_host(host)
{
}

MediaPicker::~MediaPicker()
{
    // The alert may sit on the window rather than on the screen that picked: it goes with the
    // screen all the same.
    if (QMessageBox *alert = m_alert) {
        alert->disconnect(this);
        alert->hide();
        alert->deleteLater();
    }
}

QFileDialog *MediaPicker::dialog() const
{
    return m_dialog;
}

QMessageBox *MediaPicker::alert() const
{
    return m_alert;
}

QString MediaPicker::nameFilter(MediaKind kind)
{
    return filterLabel(kind) + QStringLiteral(" (") + filePatterns(kind).join(u' ') + u')';
}

void MediaPicker::request(MediaKind kind)
{
    if (m_dialog || !m_host)
        return;
    m_active = kind;
    auto *dialog = new QFileDialog(m_host);
    dialog->setObjectName(QStringLiteral("mediaPickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(nameFilter(kind));
    // The image family has over a hundred patterns: the filter box shows just the label.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // The kind travels with its own dialog, so a later request cannot relabel this pick.
    connect(dialog, &QFileDialog::fileSelected, this, [this, kind](const QString &path) {
        if (!path.isEmpty())
            startCopy(path, kind);
    });
    m_dialog = dialog;
    dialog->open();
}

void MediaPicker::startCopy(QString path, MediaKind kind)
{
    copyPicked(std::move(path), kind);
}

QCoro::Task<> MediaPicker::copyPicked(QString path, MediaKind kind)
{
    QPointer<MediaPicker> self(this);
    std::optional<LocalFile> file;
    std::exception_ptr error;
    try {
        file = co_await LocalFile::copy(path, kind);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        // The screen went away while the file was copied: nobody will upload the copy.
        if (file)
            file->cleanup();
        co_return;
    }
    if (error) {
        showFailure(QStringLiteral("无法读取文件：") + describe(error));
        co_return;
    }
    emit picked(kind, *file);
}

void MediaPicker::showFailure(const QString &text)
{
    m_failure = text;
    if (m_alert) {
        m_alert->setInformativeText(text);
        PlainText::apply(m_alert);
        return;
    }
    QWidget *parent = QApplication::activeModalWidget();
    // The pick's own dialog may still be up when a copy fails at once; it closes right after and
    // would take the alert with it.
    if (parent && m_dialog && (parent == m_dialog || m_dialog->isAncestorOf(parent)))
        parent = nullptr;
    if (!parent && m_host)
        parent = m_host->window();
    auto *alert = new QMessageBox(parent);
    alert->setObjectName(QStringLiteral("mediaPickerAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("无法使用此文件"));
    alert->setText(QStringLiteral("无法使用此文件"));
    alert->setInformativeText(text);
    PlainText::apply(alert); // the reason may quote a file name
    QPushButton *dismiss = alert->addButton(QStringLiteral("知道了"), QMessageBox::RejectRole);
    alert->setDefaultButton(dismiss);
    alert->setEscapeButton(dismiss);
    DialogKeys::guardAlert(alert);
    connect(alert, &QMessageBox::finished, this, [this] { m_failure.clear(); });
    m_alert = alert;
    alert->open();
}
