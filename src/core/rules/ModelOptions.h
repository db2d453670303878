#pragma once

#include "core/JSON.h"

#include <QList>

#include <optional>

// Reading a model's generation configuration ("fields", "rules", "constraints"): which option
// fields apply under the chosen options, how options are completed with defaults, which field
// the options fail, and how many references of each media type are allowed.
namespace ModelOptions {

// The configuration's fields with the patches of every rule that matches the options.
QList<JSON> fields(const JSON &configuration, const JSON &options);

// The current options completed and corrected field by field. Runs exactly three passes, so a
// chain of up to three options that switch each other's rules on is completed.
JSON defaults(const JSON &configuration, const JSON &current);

// The first field (as patched) that the options do not satisfy.
std::optional<JSON> invalidField(const JSON &configuration, const JSON &options);

// The reference limits {mediaType: {"min", "max"}} in force under the options.
JSON referenceLimits(const JSON &configuration, const JSON &options);

// Whether the form shows the field; a field without "visible" is shown.
bool visible(const JSON &field);

} // namespace ModelOptions
