#pragma once

#include "core/LocalFile.h"
#include "core/MediaKind.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QFileDialog;
class QMessageBox;
class QWidget;

// Lets a screen ask the user for one file of a kind: a window-modal file dialog offering the
// kind's file types, then a private copy of the chosen file (made off the interface thread),
// handed over through picked(). A failure shows the alert "无法使用此文件" instead.
class MediaPicker final : public QObject {
    Q_OBJECT
public:
    explicit MediaPicker(QWidget *host);
    ~MediaPicker() override;

    // Opens the file dialog for the kind; nothing happens while one is already open.
    void request(MediaKind kind);

    // The kind of the latest request; it stays after the pick.
    std::optional<MediaKind> active() const { return m_active; }
    // The text of the alert on screen; empty when there is none.
    const QString &failure() const { return m_failure; }
    // The open file dialog and the alert on screen, if any.
    QFileDialog *dialog() const;
    QMessageBox *alert() const;

    // "图片 (*.bmp *.gif ...)": the dialog's one name filter for the kind.
    static QString nameFilter(MediaKind kind);

signals:
    // The copy is the receiver's: it uploads it (which removes it) or calls cleanup().
    void picked(MediaKind kind, LocalFile file);

private:
    void startCopy(QString path, MediaKind kind);
    QCoro::Task<> copyPicked(QString path, MediaKind kind);
    void showFailure(const QString &text);

    QPointer<QWidget> m_host;
    QPointer<QFileDialog> m_dialog;
    QPointer<QMessageBox> m_alert;
    std::optional<MediaKind> m_active;
    QString m_failure;
};
