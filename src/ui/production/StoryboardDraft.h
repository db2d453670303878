#pragma once

#include "core/JSON.h"

#include <QList>
#include <QObject>
#include <QString>

// The prompt and references the generation sheet of a storyboard page starts with, kept between
// its openings for the life of the page. Once the user changed either, the page's data no longer
// re-seeds it.
class StoryboardDraft final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString &prompt() const { return m_prompt; }
    const QList<JSON> &references() const { return m_references; }
    void setPrompt(const QString &prompt);
    void setReferences(const QList<JSON> &references);

    bool edited = false;

signals:
    void changed();

private:
    QString m_prompt;
    QList<JSON> m_references;
};
