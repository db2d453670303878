#pragma once

#include <QString>
#include <QStringView>

// What the sign-in fields keep of typed or pasted text.
namespace DigitFilter {

inline constexpr qsizetype phoneLength = 11;
inline constexpr qsizetype codeLength = 6;

// The characters of the text that are numbers in the Unicode sense (digits of any script,
// full-width ones included; letters, blanks and punctuation are dropped), in order, cut to the
// first `limit` characters. Filtering comes first, so "138 0000-0000" keeps all 11 digits. A
// character is a user-perceived character: a digit outside the basic plane counts once.
QString filtered(QStringView text, qsizetype limit);

} // namespace DigitFilter
