#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Lengths of user text count characters as the user perceives them (grapheme clusters).
namespace Graphemes {

qsizetype count(QStringView text);

// The first `n` grapheme clusters of the text.
QString prefix(QStringView text, qsizetype n);

// Where each grapheme cluster of the text ends, in order; the last is the text's length. A
// cluster never splits a surrogate pair or a base from its combining marks.
QList<qsizetype> ends(QStringView text);

} // namespace Graphemes
