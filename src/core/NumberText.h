#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Locale-independent number texts. Qt sets the process locale at start-up, so every
// conversion here uses the C locale explicitly.
namespace NumberText {

// strtod rules in the C locale over the whole text: optional sign, decimal or hexadecimal
// digits, or inf/infinity/nan in any case. Refused: empty, a leading blank, anything after
// the number, overflow, and a non-zero text that underflows to zero.
std::optional<double> toDouble(QStringView text);

// strtod over a NUL-terminated text in the C locale, whatever the process locale.
double strtodC(const char *text, char **end = nullptr);

// Optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<qint64> toInt64(QStringView text);

// The truncation of x toward zero when it is finite and fits a signed 64-bit integer.
std::optional<qint64> truncated(double x);

// The shortest text that reads back as the same double; "nan", "inf", "-inf" otherwise.
QString shortest(double x);

// The text rule: integral |x| < 10^15 as plain digits (-0 as 0), else shortest().
QString display(double x);

} // namespace NumberText
