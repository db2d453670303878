#include "ui/kit/access/ReaderTextAnswers.h"

#include "core/TextPieces.h"
#include "ui/kit/access/BusReference.h"
#include "ui/kit/access/ReaderAnswers.h"
#include "ui/kit/access/ReaderCalls.h"
#include "ui/kit/access/TextRangeReading.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QMap>
#include <QRect>
#include <QWindow>

#include <algorithm>

namespace ReaderTextAnswers {

namespace {

// A range of a reading that cannot measure it in one pass is measured from at most this many
// characters of it, evenly spread, its two ends always among them: a reader may name the whole of
// a long text.
constexpr int measuredCharacters = 2000;

int argument(const QDBusMessage &message, int index)
{
    return message.arguments().value(index).toInt();
}

uint unsignedArgument(const QDBusMessage &message, int index)
{
    return message.arguments().value(index).toUInt();
}

int countOf(QAccessibleInterface *object)
{
    return std::max(0, object->textInterface()->characterCount());
}

// -1 is the end; other offsets outside the text are its nearer end.
int inside(QAccessibleInterface *object, int offset)
{
    const int count = countOf(object);
    return offset == -1 ? count : std::clamp(offset, 0, count);
}

std::pair<int, int> rangeOf(QAccessibleInterface *object, int startOffset, int endOffset)
{
    const int start = inside(object, startOffset);
    return {start, std::max(start, inside(object, endOffset))};
}

TextPieces::Unit unitOf(uint boundary)
{
    switch (boundary) {
    case 0:
        return TextPieces::Unit::character;
    case 1:
    case 2:
        return TextPieces::Unit::word;
    case 3:
    case 4:
        return TextPieces::Unit::sentence;
    default:
        return TextPieces::Unit::line;
    }
}

QAccessible::TextBoundaryType boundaryOf(TextPieces::Unit unit)
{
    switch (unit) {
    case TextPieces::Unit::character:
        return QAccessible::CharBoundary;
    case TextPieces::Unit::word:
        return QAccessible::WordBoundary;
    case TextPieces::Unit::sentence:
        return QAccessible::SentenceBoundary;
    case TextPieces::Unit::line:
        return QAccessible::LineBoundary;
    case TextPieces::Unit::paragraph:
        return QAccessible::ParagraphBoundary;
    case TextPieces::Unit::whole:
        return QAccessible::NoBoundary;
    }
    return QAccessible::CharBoundary;
}

using TextPieces::Side;

// The kit's own readings answer their pieces themselves, as every other caller of them gets them.
// A multi-line field measures its lines as they are laid out, which only its own reading knows;
// it answers at once for an offset inside its text. Any other reading is asked for its text alone:
// Qt's own pieces for a one-line text loop for ever at its end.
TextPieces::Piece pieceOf(QAccessibleInterface *object, int offset, uint boundary, Side side)
{
    const TextPieces::Unit unit = unitOf(boundary);
    QAccessibleTextInterface *reading = object->textInterface();
    const QAccessible::TextBoundaryType type = boundaryOf(unit);
    int start = -1;
    int end = -1;
    if (dynamic_cast<TextRangeReading *>(object)) {
        QString text = side == Side::before  ? reading->textBeforeOffset(offset, type, &start, &end)
                       : side == Side::after ? reading->textAfterOffset(offset, type, &start, &end)
                                             : reading->textAtOffset(offset, type, &start, &end);
        return {text, start, end};
    }
    if (object->state().multiLine) {
        const int place = inside(object, offset);
        QString text = reading->textAtOffset(place, type, &start, &end);
        // Its reading steps one character off the piece at the offset for the one before or
        // after, also off either end of the text, where there is none.
        if ((side == Side::before && start <= 0) || (side == Side::after && end >= countOf(object)))
            return {QString(), place, place};
        if (side == Side::before)
            text = reading->textBeforeOffset(place, type, &start, &end);
        else if (side == Side::after)
            text = reading->textAfterOffset(place, type, &start, &end);
        return {text, start, end};
    }
    return TextPieces::around(reading->text(0, countOf(object)), offset, unit, side);
}

QDBusMessage pieceReply(const QDBusMessage &message, const TextPieces::Piece &piece)
{
    return message.createReply(QVariantList{piece.text, piece.start, piece.end});
}

// The code point that starts at the offset, or 0 where none does.
int characterAt(QAccessibleInterface *object, int offset)
{
    const int count = countOf(object);
    if (offset < 0 || offset >= count)
        return 0;
    const QString text = object->textInterface()->text(offset, std::min(count, offset + 2));
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return int(QChar::surrogateToUcs4(text[0], text[1]));
    return text[0].unicode();
}

// The window's top left on the screen, which window coordinates count from.
QPoint windowOrigin(QAccessibleInterface *object)
{
    for (QAccessibleInterface *up = object; up; up = up->parent()) {
        if (up->role() == QAccessible::Window)
            return up->rect().topLeft();
        if (up->role() == QAccessible::Application)
            break;
    }
    QWindow *window = object->window();
    return window ? window->position() : QPoint();
}

QDBusMessage rangeExtents(QAccessibleInterface *object, const QDBusMessage &message)
{
    const auto [start, end] = rangeOf(object, argument(message, 0), argument(message, 1));
    if (end <= start)
        return message.createReply(QVariantList{-1, -1, 0, 0});
    QRect united;
    if (const auto *own = dynamic_cast<const TextRangeReading *>(object)) {
        united = own->rangeRect(start, end);
    } else {
        QAccessibleTextInterface *reading = object->textInterface();
        const int stride = std::max(1, (end - start) / measuredCharacters);
        for (int offset = start; offset < end; offset += stride)
            united |= reading->characterRect(offset);
        united |= reading->characterRect(end - 1);
    }
    if (unsignedArgument(message, 2) == 1)
        united.translate(-windowOrigin(object));
    return message.createReply(QVariantList{united.x(), united.y(), united.width(), united.height()});
}

std::optional<QDBusMessage> offsetAtPoint(QAccessibleInterface *object, const QDBusMessage &message)
{
    // The bridge adds the window's place without asking whether there is a window.
    if (unsignedArgument(message, 2) == 1 && !object->window())
        return message.createReply(-1);
    return std::nullopt;
}

// Attributes are asked by the bridge for any offset; one outside the text has none.
std::optional<QDBusMessage> attributesAt(QAccessibleInterface *object, const QDBusMessage &message, bool values)
{
    const int offset = argument(message, 0);
    if (offset >= 0 && offset <= countOf(object))
        return std::nullopt;
    const int place = inside(object, offset);
    if (values)
        return message.createReply(QString());
    return message.createReply(QVariantList{QVariant::fromValue(QMap<QString, QString>()), place, place});
}

} // namespace

std::optional<QDBusMessage> text(QAccessibleInterface *object, const QDBusMessage &message)
{
    const QString member = message.member();
    QAccessibleTextInterface *reading = object->textInterface();
    if (member == u"GetTextAtOffset" || member == u"GetTextBeforeOffset" || member == u"GetTextAfterOffset") {
        const uint boundary = unsignedArgument(message, 1);
        if (boundary > ReaderCalls::lastBoundary)
            return ReaderAnswers::invalid(message, QStringLiteral("no such text boundary"));
        const Side side = member == u"GetTextAtOffset" ? Side::at : member == u"GetTextBeforeOffset" ? Side::before : Side::after;
        return pieceReply(message, pieceOf(object, argument(message, 0), boundary, side));
    }
    if (member == u"GetText") {
        const auto [start, end] = rangeOf(object, argument(message, 0), argument(message, 1));
        return message.createReply(reading->text(start, end));
    }
    if (member == u"GetCharacterAtOffset")
        return message.createReply(characterAt(object, argument(message, 0)));
    if (member == u"SetCaretOffset") {
        reading->setCursorPosition(inside(object, argument(message, 0)));
        return message.createReply(true);
    }
    if (member == u"SetSelection" || member == u"AddSelection") {
        const bool adding = member == u"AddSelection";
        const auto [start, end] = rangeOf(object, argument(message, adding ? 0 : 1), argument(message, adding ? 1 : 2));
        const int before = reading->selectionCount();
        if (adding)
            reading->addSelection(start, end);
        else
            reading->setSelection(argument(message, 0), start, end);
        return message.createReply(adding ? reading->selectionCount() > before : true);
    }
    if (member == u"GetRangeExtents")
        return rangeExtents(object, message);
    if (member == u"GetBoundedRanges")
        return message.createReply(QVariant::fromValue(BusTextRanges()));
    if (member == u"GetOffsetAtPoint")
        return offsetAtPoint(object, message);
    if (member == u"GetAttributes" || member == u"GetAttributeRun" || member == u"GetAttributeValue")
        return attributesAt(object, message, member == u"GetAttributeValue");
    return std::nullopt;
}

std::optional<QDBusMessage> editableText(QAccessibleInterface *object, const QDBusMessage &message)
{
    // The interface stays listed while the object takes no input; a write is then refused, as a
    // reader can tell, rather than taken and dropped. Copying writes nothing.
    const QAccessible::State state = object->state();
    if ((state.readOnly || state.disabled) && message.member() != u"CopyText") {
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("%1.%2: the object takes no input while it is %3")
                                             .arg(message.interface(), message.member(),
                                                  state.disabled ? QStringLiteral("disabled") : QStringLiteral("read-only")));
    }
    const QString member = message.member();
    QAccessibleEditableTextInterface *editing = object->editableTextInterface();
    if (member == u"InsertText") {
        // The length counts the characters of the text to insert; a longer one than the text, or a
        // negative one, takes all of it and never pads it out.
        const QString given = message.arguments().value(1).toString();
        const int length = argument(message, 2);
        editing->insertText(inside(object, argument(message, 0)), length < 0 ? given : given.left(length));
        return message.createReply(true);
    }
    if (member == u"PasteText") {
        editing->insertText(inside(object, argument(message, 0)), QGuiApplication::clipboard()->text());
        return message.createReply(true);
    }
    if (member == u"CopyText" || member == u"CutText" || member == u"DeleteText") {
        const auto [start, end] = rangeOf(object, argument(message, 0), argument(message, 1));
        if (member != u"DeleteText")
            QGuiApplication::clipboard()->setText(object->textInterface()->text(start, end));
        if (member != u"CopyText" && end > start)
            editing->deleteText(start, end);
        return message.createReply(true);
    }
    return std::nullopt;
}

} // namespace ReaderTextAnswers
