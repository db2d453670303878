#pragma once

#include <QList>
#include <QString>

#include <utility>

// One field of a NativeForm: its key in the submitted object, the label that heads it and names
// it in messages, its starting text and how it is edited and checked.
struct FormField {
    QString key;
    QString label;
    QString initial;
    bool multiline = false;
    bool required = false;
    QList<std::pair<QString, QString>> choices; // value, label: a single choice when not empty
    bool number = false;
};
