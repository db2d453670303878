#pragma once

#include <QObject>

class QTranslator;

// Qt's own interface texts (text-field context menus, dialog buttons, scroll buttons) in
// Simplified Chinese, like the rest of the application, whatever the system language. Installed
// for the life of this object; without the translation files Qt's English texts stay.
class QtTranslation final : public QObject {
    Q_OBJECT
public:
    explicit QtTranslation(QObject *parent = nullptr);
    ~QtTranslation() override;

    bool isLoaded() const { return m_loaded; }

private:
    QTranslator *m_translator;
    bool m_loaded = false;
};
