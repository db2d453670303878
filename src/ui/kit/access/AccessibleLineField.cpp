/*
 * Gives line edits a screen-reader interface for reading, selecting, editing and locating their
 * text. Once installForAll has run, Qt asks lineFieldFactory for a field's interface, and the
 * LineFieldAccessible it gets back works directly on the QLineEdit. Ranges to read, select or edit
 * are first clamped to the text, TextPieces cuts words and sentences out of readable, and
 * rectangles combine measured advances with the caret's place on screen. Only those advances are
 * kept between calls. Outside Normal echo mode the characters are held back, though their count is
 * still reported.
 */
#include "ui/kit/access/AccessibleLineField.h"

#include "core/TextPieces.h"
#include "ui/kit/access/TextAdvances.h"
#include "ui/kit/access/TextRangeReading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace {

// Has no default case, so a compiler that checks switches can point out a boundary type added
// later. The return after the switch serves values outside the enumeration.
TextPieces::Unit unitOf(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return TextPieces::Unit::character;
    case QAccessible::WordBoundary:
        return TextPieces::Unit::word;
    case QAccessible::SentenceBoundary:
        return TextPieces::Unit::sentence;
    case QAccessible::LineBoundary:
        return TextPieces::Unit::line;
    case QAccessible::ParagraphBoundary:
        return TextPieces::Unit::paragraph;
    case QAccessible::NoBoundary:
        return TextPieces::Unit::whole;
    }
    return TextPieces::Unit::character;
}

class LineFieldAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface,
                                  public TextRangeReading {
public:
    explicit LineFieldAccessible(QLineEdit *field) : QAccessibleWidget(field, QAccessible::EditableText)
    {
        // Qt reports objects connected to these two signals as controlled by the field.
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    // The result travels as a void pointer, so each cast must name the exact interface: with
    // several base classes, their subobjects lie at different addresses and a plain this would
    // point at the wrong one.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        // Offered even while the field takes no input: a reader keeps the list it first read, and a
        // field met while disabled would stay unwritable for it. A write then changes nothing.
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = t == QAccessible::Value ? shownText() : QString();
        if (text.isEmpty())
            text = QAccessibleWidget::text(t);
        // The placeholder stands in only when the widget has no description of its own.
        if (text.isEmpty() && t == QAccessible::Description)
            text = field()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        // Goes through replaceText rather than QLineEdit::setText, so a read-only or disabled
        // field stays unchanged and the edit remains in the undo history.
        replaceText(0, characterCount(), text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = field()->isReadOnly();
        state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
        state.selectableText = true;
        return state;
    }

    // Text

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, so index 0 is the only valid one; others report
        // the empty range 0 to 0.
        if (selectionIndex != 0 || !field()->hasSelectedText())
            return;
        *startOffset = field()->selectionStart();
        *endOffset = field()->selectionEnd();
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    // Replaces an existing selection, since the field cannot hold a second.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        const auto [start, end] = range(startOffset, endOffset);
        // QLineEdit takes a start and a length, not an end: offsets 2 and 5 become setSelection(2,
        // 3).
        field()->setSelection(start, end - start);
    }

    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(inside(position)); }

    QString text(int startOffset, int endOffset) const override
    {
        const auto [start, end] = range(startOffset, endOffset);
        // Empty for a masked field whatever the offsets, because readable is empty there.
        return readable().mid(start, end - start);
    }
    int characterCount() const override { return int(field()->text().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        return answer(TextPieces::before(readable(), caretFor(offset), unitOf(type)), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset, int *endOffset) const override
    {
        return answer(TextPieces::at(readable(), caretFor(offset), unitOf(type)), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        return answer(TextPieces::after(readable(), caretFor(offset), unitOf(type)), startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const TextAdvances &line = advances();
        const int at = inside(offset);
        // Compares with the measured text, not characterCount: in NoEcho mode nothing is displayed
        // although the field has characters. The position after the last character also has no
        // rectangle.
        if (at >= line.size())
            return {};
        return placing(line).rectOf(line.character(at));
    }
    QRect rangeRect(int startOffset, int endOffset) const override
    {
        const TextAdvances &line = advances();
        const int start = std::clamp(startOffset, 0, line.size());
        const int end = std::clamp(endOffset, start, line.size());
        if (end <= start)
            return {};
        const Placing placed = placing(line);
        QRect united;
        // Unites the characters one by one instead of joining the first and last edges, so the
        // result also covers text whose screen order differs from its storage order.
        for (int unit = start; unit < end; ++unit)
            united |= placed.rectOf(line.character(unit));
        return united;
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // Screen readers give screen coordinates, while cursorPositionAt expects the field's own.
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // Moving the caret makes the field scroll. The end goes first so that the start, visited
        // last, is certain to be visible even when the range is wider than the field. The caret
        // stays at the start.
        field()->setCursorPosition(inside(endIndex));
        field()->setCursorPosition(inside(startIndex));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = inside(offset);
        return {};
    }

    // Editable text: each edit is the field's own, as if typed.

    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    // Selects the range and lets the field overwrite it, so its validator, length limit and undo
    // history apply. Replacing 2 to 4 of "abcdef" with "x" selects "cd" and leaves "abxef". An
    // empty range only moves the caret, making this a plain insertion.
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        if (!writable())
            return;
        const auto [start, end] = range(startOffset, endOffset);
        if (end > start)
            field()->setSelection(start, end - start);
        else
            field()->setCursorPosition(start);
        // With an empty range and empty text neither branch runs; del without a selection would
        // remove the character after the caret.
        if (text.isEmpty() && end > start)
            field()->del();
        else if (!text.isEmpty())
            field()->insert(text);
    }

private:
    QLineEdit *field() const { return static_cast<QLineEdit *>(widget()); }

    bool writable() const { return !field()->isReadOnly() && field()->isEnabled(); }

    // The places of the shown text's characters, measured once for each text and font.
    const TextAdvances &advances() const
    {
        // Measures the displayed text, so a password's rectangles fit its mask characters. The
        // returned reference points into m_advances, which a later call overwrites once text or
        // font has changed.
        const QString shown = field()->displayText();
        if (!m_advances.measures(shown, field()->font()))
            m_advances = TextAdvances(shown, field()->font());
        return m_advances;
    }

    // Where the shown text's start stands on the screen, found from the caret: the one place the
    // field tells where its text stands once scrolled. Qt's caret rectangle reaches 5 px left of
    // the caret itself.
    struct Placing {
        qreal start = 0;
        int top = 0;
        int height = 0;

        QRect rectOf(TextAdvances::Edges edges) const
        {
            // Position and size are rounded separately: a start of 10.4 with edges 3.3 and 10.1
            // gives x 13.7 and width 6.8, rounded to 14 and 7.
            const QRectF rect(start + edges.left, top, edges.right - edges.left, height);
            return {rect.topLeft().toPoint(), rect.size().toSize()};
        }
    };
    Placing placing(const TextAdvances &line) const
    {
        constexpr int caretReach = 5;
        const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QPoint onScreen = field()->mapToGlobal(caret.topLeft() + QPoint(caretReach, 0));
        // Subtracting the caret's distance from the text's start leaves the start itself: a caret
        // at screen x 140, 30 into the text, puts it at 110. This is left of the field when the
        // text is scrolled.
        return {onScreen.x() - line.caret(field()->cursorPosition()), onScreen.y(), caret.height()};
    }

    // What the field shows of its text: a password's is never read out.
    QString shownText() const
    {
        switch (field()->echoMode()) {
        case QLineEdit::Normal:
            return field()->text();
        case QLineEdit::NoEcho:
            return {};
        case QLineEdit::Password:
        case QLineEdit::PasswordEchoOnEdit:
            break;
        }
        // One asterisk for each UTF-16 unit keeps the value as long as characterCount says.
        return QString(field()->text().size(), u'*');
    }
    QString readable() const { return field()->echoMode() == QLineEdit::Normal ? field()->text() : QString(); }

    int inside(int offset) const { return std::clamp(offset, 0, characterCount()); }
    // -1 reads to the end; a range never reaches outside the text nor runs backwards.
    std::pair<int, int> range(int startOffset, int endOffset) const
    {
        // In a text of 8, offsets 3 and -1 give 3 to 8, while 6 and 2 give the empty range 6 to 6.
        const int start = inside(startOffset);
        const int end = endOffset == -1 ? characterCount() : inside(endOffset);
        return {start, std::max(start, end)};
    }
    // -2 asks at the caret.
    int caretFor(int offset) const { return offset == -2 ? cursorPosition() : offset; }

    static QString answer(const TextPieces::Piece &piece, int *startOffset, int *endOffset)
    {
        *startOffset = piece.start;
        *endOffset = piece.end;
        return piece.text;
    }

    // Mutable because the const geometry queries refill it on demand.
    mutable TextAdvances m_advances;
};

// Returning null passes the question on to the next factory or base class name. Qt takes ownership
// of a returned interface.
QAccessibleInterface *lineFieldFactory(const QString &className, QObject *object)
{
    // Asked with each class name from the most derived up; Qt answers for this name alone, and a
    // spin box reads its own field itself.
    if (className != u"QLineEdit")
        return nullptr;
    auto *field = qobject_cast<QLineEdit *>(object);
    if (!field || field->objectName() == u"qt_spinbox_lineedit")
        return nullptr;
    return new LineFieldAccessible(field);
}

} // namespace

namespace AccessibleLineField {

// Repeated calls are harmless: the static's initialiser runs on the first one only. The comma
// expression supplies the bool that installFactory, returning void, cannot. Qt caches interfaces,
// so fields already queried keep the one they have.
void installForAll()
{
    // Factories are asked last installed first: ours before Qt's, once.
    [[maybe_unused]] static const bool registered = (QAccessible::installFactory(lineFieldFactory), true);
}

} // namespace AccessibleLineField
