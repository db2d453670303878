#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/FormField.h"

#include <QUuid>

#include <functional>

// A one-screen form described as data. A new value (new id) presents a new sheet.
struct NativeForm {
    QUuid id = QUuid::createUuid();
    QString title;
    QList<FormField> fields;
    QString message;
    QString confirmLabel;
    std::function<void(JSON)> submit;
};
