/*
 * Stores two values and emits changed() only when a setter brings a different one, so listeners do
 * no work for identical data.
 */
#include "ui/production/StoryboardDraft.h"

void StoryboardDraft::setPrompt(const QString &prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    emit changed();
}

void StoryboardDraft::setReferences(const QList<JSON> &references)
{
    if (m_references == references)
        return;
    m_references = references;
    emit changed();
}
