#pragma once

#include "core/JSON.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// One signed-in device: its name, then "当前设备" for the device in use or its last activity as
// the service wrote it, and for any other device a button that asks to sign it out.
class DeviceCard final : public QWidget {
    Q_OBJECT
public:
    explicit DeviceCard(QWidget *parent = nullptr);

    // The device's name, or the stand-in for a device without one.
    static QString deviceName(const JSON &device);

    // Shows a device row; `busy` disables the remove button.
    void display(const JSON &device, bool busy);
    QString id() const { return m_id; }
    QString name() const;
    QString status() const;
    bool isCurrent() const { return m_current; }
    QPushButton *removeButton() const { return m_remove; }

signals:
    // The user asked to sign this device out.
    void removeRequested(const QString &id);

private:
    QString m_id;
    bool m_current = false;
    QLabel *m_name;
    QLabel *m_status;
    QPushButton *m_remove;
};
