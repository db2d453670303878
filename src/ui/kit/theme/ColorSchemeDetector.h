#pragma once

#include <QObject>

#include <optional>

// Tells whether the desktop prefers a dark appearance. Injected into Theme so tests can flip it.
class ColorSchemeDetector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ColorSchemeDetector() override = default;

    // true: prefers dark; false: prefers light; no value: the desktop states no preference.
    virtual std::optional<bool> prefersDark() const = 0;

signals:
    void changed();
};
