#pragma once

#include "core/JSON.h"

#include <QString>

#include <optional>

// Interface texts for the service's status words and operation paths. Every comparison is
// exact and case-sensitive.

// The name of an operation that spends points by its service path: the five long-running ones
// and the automatic reference extraction; nothing for any other path (such operations leave no
// receipt).
std::optional<QString> operationLabel(const QString &path);

// The notice of an operation whose outcome is unknown, by its label.
QString unconfirmedOutcomeNotice(const QString &label);

// The state text of a task banner.
QString taskStateLabel(const QString &status);

// The pill text of a material's production badge (with the progress while it runs).
QString materialTaskLabel(const JSON &task);

// The label of a status or category word; unknown words are shown as they are.
QString statusLabel(const QString &word);
