#pragma once

#include <QRect>

// What the kit's own text readings answer beyond Qt's text interface, so that the gate in front of
// the bridge asks them rather than reading their text its own way: such a reading keeps every
// offset inside its text and answers its pieces itself, and measures a range of characters in one
// pass over the text, where asking each character's place would measure the text before it again.
class TextRangeReading {
public:
    virtual ~TextRangeReading() = default;

    // The rectangle on the screen the characters from `start` up to `end` cover; null for none.
    // Offsets outside the text are its nearer end.
    virtual QRect rangeRect(int start, int end) const = 0;

protected:
    TextRangeReading() = default;
    TextRangeReading(const TextRangeReading &) = default;
    TextRangeReading &operator=(const TextRangeReading &) = default;
};
