#pragma once

#include <QString>
#include <QStringView>

// Lengths of user text count characters as the user perceives them (grapheme clusters).
namespace Graphemes {

qsizetype count(QStringView text);

// The first `n` grapheme clusters of the text.
QString prefix(QStringView text, qsizetype n);

} // namespace Graphemes
