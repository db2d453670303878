#pragma once

#include <QString>
#include <QStringView>

// The pieces of a text a screen reader asks for around an offset: the character, word, sentence,
// line or paragraph there, the one before it and the one after it. Every answer comes from one
// pass over the text, whatever the offset: -1 stands for the end, and any other offset outside the
// text for the nearer end.
namespace TextPieces {

enum class Unit { character, word, sentence, line, paragraph, whole };

// `start` and `end` are offsets into the text; nothing there reads as an empty piece at the offset.
struct Piece {
    QString text;
    int start = 0;
    int end = 0;

    bool operator==(const Piece &) const = default;
};

// The piece holding the offset. A word or sentence the offset just ends (the caret after it) is
// the one at that offset; between words (a space) there is none.
Piece at(QStringView text, int offset, Unit unit);
// The last piece that ends before the piece at the offset starts (or before the offset).
Piece before(QStringView text, int offset, Unit unit);
// The first piece that starts after the piece at the offset ends (or after the offset).
Piece after(QStringView text, int offset, Unit unit);

enum class Side { before, at, after };

// The piece on that side of the offset: before, at or after.
Piece around(QStringView text, int offset, Unit unit, Side side);

// The offset as these readings take it: -1 is the end, others outside the text the nearer end.
int clamped(QStringView text, int offset);

} // namespace TextPieces
