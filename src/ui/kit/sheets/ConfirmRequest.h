#pragma once

#include <QString>
#include <QUuid>

#include <functional>

// A destructive or weighty action waiting for the user's confirmation.
struct ConfirmRequest {
    QUuid id = QUuid::createUuid();
    QString title;
    QString message;
    QString confirmLabel;
    bool destructive = false;
    std::function<void()> action;
};
