#pragma once

#include <QFont>
#include <QList>
#include <QString>

// Where each character of a one-line text stands when it is laid out in a font, left to right,
// measured in one pass over the text. A reader may ask for the place of every character of a long field, or of
// any one of them again and again as it moves: each is then a look-up, where measuring the text
// before a character anew for each would lay the text out once per character.
class TextAdvances final {
public:
    // From the start of the text, in the font's units (pixels); left never past right.
    struct Edges {
        qreal left = 0;
        qreal right = 0;
    };

    TextAdvances() = default;
    TextAdvances(const QString &text, const QFont &font);

    // Whether these are the places of that text in that font.
    bool measures(const QString &text, const QFont &font) const;
    int size() const { return int(m_text.size()); }

    // The character at the offset: the whole of the character the user sees there (a surrogate
    // pair, a letter with its marks). Nothing (both edges 0) outside the text.
    Edges character(int offset) const;
    // Where a caret at the offset stands, as the field's own layout puts it; the start before the
    // text, the end after it.
    qreal caret(int offset) const;

private:
    QString m_text;
    QFont m_font;
    QList<Edges> m_edges; // one per UTF-16 unit of the text
    QList<qreal> m_carets{0}; // one per offset, the end included
};
