// Reading and writing JSON bytes. Our own codec: Qt's refuses top-level scalars and does not
// escape "/", and the service's replies are large enough for speed to matter.
#include "JSON.h"
#include "NumberText.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <cmath>
#include <cstring>

namespace {

// Deep enough for any service reply, shallow enough that hostile nesting cannot exhaust the stack.
constexpr int maxDepth = 512;

// The four blanks that JSON allows between tokens. Other spaces, such as a form feed, are refused
// as invalid text.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// Recursive descent over the bytes with one cursor, m_p. Each read function starts with the cursor
// on the first byte of its item and leaves it just after the last. Errors leave by exception from
// any depth, so no caller has to check a result, and a reader that has thrown is not used again.
class JSONReader final {
public:
    // Keeps pointers into the caller's bytes without copying them, so the array must stay alive
    // and unchanged while the reader is in use.
    explicit JSONReader(const QByteArray &bytes)
        : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
        // A UTF-8 byte order mark is skipped at the very start only. The length is tested first so
        // that memcmp does not read past a short input.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
    }

    JSON readDocument()
    {
        skipBlanks();
        JSON value = readValue(0);
        skipBlanks();
        // Exactly one value is accepted: "1 2" parses the 1 and then fails here.
        if (m_p != m_end)
            fail("unexpected text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char *what) const { throw JSONParseError(what); }

    void skipBlanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }

    // depth is the number of objects and arrays already open around this value. Scalars add
    // nothing to it.
    JSON readValue(int depth)
    {
        if (m_p >= m_end)
            fail("unexpected end of data");
        switch (*m_p) {
        case '{':
            // The outermost container gets depth 1, so 512 nested levels pass and the 513th is
            // refused before it recurses further.
            return readObject(depth + 1);
        case '[':
            return readArray(depth + 1);
        case '"':
            return JSON(readString());
        case 't':
            readWord("true");
            return JSON(true);
        case 'f':
            readWord("false");
            return JSON(false);
        case 'n':
            readWord("null");
            return JSON();
        default:
            // Any other byte is tried as a number, and readNumber rejects it if it cannot start
            // one. A stray ']' or letter ends up there as well.
            return JSON(readNumber());
        }
    }

    // Does not look at what follows the word. In "truex" the x is left for the caller, which
    // accepts only a separator, a closing bracket or the end there.
    void readWord(const char *word)
    {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            fail("invalid literal");
        m_p += n;
    }

    JSON readObject(int depth)
    {
        if (depth > maxDepth)
            fail("nesting too deep");
        ++m_p; // {
        skipBlanks();
        // The empty object is handled apart because the loop insists on a key. For the same reason
        // {"a":1,} is refused: after the comma a key must follow.
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return JSON::fromMembers({});
        }
        // Members collect on a stack shared by all nesting levels, so each object allocates its
        // storage once, at its exact size.
        const size_t base = m_memberStack.size();
        // base is an index, not an iterator, because nested objects push onto the same vector and
        // may make it reallocate.
        for (;;) {
            skipBlanks();
            if (m_p >= m_end || *m_p != '"')
                fail("expected a key");
            QString key = readKey();
            skipBlanks();
            if (m_p >= m_end || *m_p != ':')
                fail("expected ':'");
            ++m_p;
            skipBlanks();
            // The value is complete before its member is pushed, so nested members have already
            // been trimmed away. In {"a":{"b":1},"c":2} b is pushed and removed first, then a and
            // c end up side by side.
            JSON value = readValue(depth);
            m_memberStack.emplace_back(std::move(key), std::move(value));
            skipBlanks();
            if (m_p >= m_end)
                fail("unterminated object");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                break;
            }
            fail("expected ',' or '}'");
        }
        JSON::Members members(std::make_move_iterator(m_memberStack.begin() + base),
                              std::make_move_iterator(m_memberStack.end()));
        // Drops the moved-out entries and leaves those of the enclosing objects, which lie below
        // base.
        m_memberStack.resize(base);
        // Sort by key; for a repeated key the last one wins. Service objects often come sorted.
        const auto less = [](const JSON::Member &a, const JSON::Member &b) { return a.first < b.first; };
        // Looks for a neighbour pair that is not strictly ascending. If there is none, the keys
        // are both sorted and unique, and the members can be used as they are.
        if (std::adjacent_find(members.begin(), members.end(), [&](const auto &a, const auto &b) {
                return !less(a, b);
            }) == members.end())
            return JSON::fromMembers(std::move(members));
        // Must be stable so that the last of a repeated key is the last in the text:
        // {"b":1,"a":2,"b":3} gives a=2, b=3. A null counts as a value here, so {"a":1,"a":null}
        // keeps the null.
        std::stable_sort(members.begin(), members.end(), less);
        JSON::Members unique;
        unique.reserve(members.size());
        for (auto &member : members) {
            if (!unique.empty() && unique.back().first == member.first)
                unique.back().second = std::move(member.second);
            else
                unique.push_back(std::move(member));
        }
        return JSON::fromMembers(std::move(unique));
    }

    JSON readArray(int depth)
    {
        if (depth > maxDepth)
            fail("nesting too deep");
        ++m_p; // [
        skipBlanks();
        // Only an array without elements may close at once. In [1,] the bracket after the comma
        // reaches readValue and is refused.
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return JSON(QList<JSON>());
        }
        // Works like the member stack: nested arrays push above this index and trim back to it
        // before their own value is pushed here.
        const size_t base = m_valueStack.size();
        for (;;) {
            skipBlanks();
            JSON value = readValue(depth);
            m_valueStack.push_back(std::move(value));
            skipBlanks();
            if (m_p >= m_end)
                fail("unterminated array");
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                break;
            }
            fail("expected ',' or ']'");
        }
        QList<JSON> elements;
        // Reserves the exact count, then moves the elements over in the order they were read.
        elements.reserve(qsizetype(m_valueStack.size() - base));
        for (size_t i = base; i < m_valueStack.size(); ++i)
            elements.append(std::move(m_valueStack[i]));
        m_valueStack.resize(base);
        return JSON(std::move(elements));
    }

    // Checks each sequence by its lead byte, which gives the number of further bytes and the
    // smallest code point allowed at that length. E2 82 AC starts with 2, becomes 130 and then
    // 8364, which is U+20AC.
    static bool validUtf8(const unsigned char *p, const unsigned char *end)
    {
        while (p < end) {
            const unsigned char c = *p;
            if (c < 0x80) {
                ++p;
                continue;
            }
            int extra;
            unsigned min;
            unsigned code;
            if ((c & 0xE0) == 0xC0) {
                extra = 1, min = 0x80, code = c & 0x1F;
            } else if ((c & 0xF0) == 0xE0) {
                extra = 2, min = 0x800, code = c & 0x0F;
            } else if ((c & 0xF8) == 0xF0) {
                extra = 3, min = 0x10000, code = c & 0x07;
            } else {
                // A continuation byte without a lead byte ends up here, as do the lead bytes F8 to
                // FF.
                return false;
            }
            // The lead byte and its extra bytes must all lie before end; this also keeps the loop
            // below within the data.
            if (end - p <= extra)
                return false;
            for (int i = 1; i <= extra; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return false;
                code = (code << 6) | (p[i] & 0x3F);
            }
            // Refuses code points written longer than necessary, those beyond Unicode, and
            // surrogates. C0 AF, for example, decodes to 2F, which is below the minimum of 80 for
            // two bytes.
            if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            p += extra + 1;
        }
        return true;
    }

    // One pass that decodes and validates: invalid UTF-8 is refused, not replaced.
    QString decodeUtf8(const char *data, qsizetype size)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data);
        // Has to run before the decoder, which would put U+FFFD in place of bad bytes instead of
        // reporting them. Pieces end at a quote or backslash, and neither byte occurs inside a
        // multi-byte sequence, so no character is cut in two.
        if (!validUtf8(p, p + size))
            fail("invalid UTF-8");
        // QString::fromUtf8 would drop a U+FEFF that begins the piece (after an escape, say).
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(data, size));
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    char16_t readHex4()
    {
        if (m_end - m_p < 4)
            fail("short \\u escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(m_p[i]);
            if (d < 0)
                fail("invalid \\u escape");
            // Each digit shifts the value by four bits: 00e9 goes 0, 0, 14, 233.
            value = value * 16 + unsigned(d);
        }
        m_p += 4;
        return char16_t(value);
    }

    // Keys repeat across the rows of a reply: share one QString per distinct plain key.
    QString readKey()
    {
        // Only looks ahead with q. The cursor stays on the opening quote, so readString can still
        // read the key from its start.
        const char *start = m_p + 1;
        const char *q = start;
        while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20)
            ++q;
        // Keys with escapes, longer than 64 bytes or broken in some way skip the table; readString
        // decodes them or reports the error.
        if (q >= m_end || *q != '"' || q - start > 64)
            return readString();
        const std::string_view view(start, size_t(q - start));
        // The same bytes were decoded and checked earlier, so a hit only has to step over the
        // closing quote.
        if (const auto it = m_keys.find(view); it != m_keys.end()) {
            m_p = q + 1;
            return it->second;
        }
        QString key = readString();
        // Stored after readString has succeeded, so a key with invalid UTF-8 does not get in. The
        // view points into the input bytes and costs no copy.
        m_keys.emplace(view, key);
        return key;
    }

    // Starts on the opening quote and ends after the closing one. Text without escapes is
    // converted in one go; the first backslash switches to piecewise reading.
    QString readString()
    {
        ++m_p; // opening quote
        const char *start = m_p;
        bool ascii = true;
        // Fast path: no escapes.
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"' || c == '\\')
                break;
            if (c < 0x20)
                fail("control character in string");
            // Remembers whether all bytes so far are below 0x80. Such text reads the same as
            // Latin-1, so it needs no UTF-8 check.
            ascii = ascii && c < 0x80;
            ++m_p;
        }
        if (m_p >= m_end)
            fail("unterminated string");
        if (*m_p == '"') {
            const auto *s = reinterpret_cast<const unsigned char *>(start);
            const auto *e = reinterpret_cast<const unsigned char *>(m_p);
            ++m_p;
            if (ascii)
                return QString::fromLatin1(start, e - s);
            return decodeUtf8(start, e - s);
        }
        // Slow path with escapes: collect UTF-8 bytes for raw runs and UTF-16 for escapes.
        QString result;
        // Appends the raw bytes between two escapes. Two escapes in a row leave an empty run,
        // which is skipped.
        auto flush = [&](const char *from, const char *to) {
            if (from == to)
                return;
            const auto *s = reinterpret_cast<const unsigned char *>(from);
            const auto *e = reinterpret_cast<const unsigned char *>(to);
            Q_UNUSED(s);
            Q_UNUSED(e);
            result += decodeUtf8(from, to - from);
        };
        // The run starts at the beginning of the text although the cursor is already at the first
        // backslash, so the part scanned above is kept. For ab\ncd this adds ab, then the line
        // break, then cd at the closing quote.
        const char *run = start;
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                flush(run, m_p);
                ++m_p;
                return result;
            }
            // Repeated because the first loop stopped at the first backslash and did not see the
            // rest.
            if (c < 0x20)
                fail("control character in string");
            if (c != '\\') {
                ++m_p;
                continue;
            }
            flush(run, m_p);
            ++m_p;
            if (m_p >= m_end)
                fail("unterminated escape");
            const char e = *m_p++;
            switch (e) {
            case '"': result += u'"'; break;
            case '\\': result += u'\\'; break;
            case '/': result += u'/'; break;
            case 'b': result += u'\b'; break;
            case 'f': result += u'\f'; break;
            case 'n': result += u'\n'; break;
            case 'r': result += u'\r'; break;
            case 't': result += u'\t'; break;
            case 'u': {
                const char16_t unit = readHex4();
                if (QChar::isHighSurrogate(unit)) {
                    if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                        fail("unpaired surrogate");
                    m_p += 2;
                    const char16_t low = readHex4();
                    if (!QChar::isLowSurrogate(low))
                        fail("unpaired surrogate");
                    result += QChar(unit);
                    result += QChar(low);
                } else if (QChar::isLowSurrogate(unit)) {
                    fail("unpaired surrogate");
                } else {
                    result += QChar(unit);
                }
                break;
            }
            default:
                fail("invalid escape");
            }
            // The next raw run begins after the whole escape, so its bytes are not added again as
            // text.
            run = m_p;
        }
        fail("unterminated string");
    }

    // Walks the JSON number grammar first and converts afterwards, because from_chars also takes
    // forms that JSON forbids, such as "1." or "inf".
    double readNumber()
    {
        const char *start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p >= m_end)
            fail("invalid number");
        bool integral = true;
        // A leading zero stands alone: in "01" the number ends after the 0, and the 1 is refused
        // by the caller as stray text.
        if (*m_p == '0') {
            ++m_p;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        } else {
            fail("invalid value");
        }
        if (m_p < m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            const char *digits = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            // At least one digit must follow the point, and the exponent below has the same rule,
            // so "1." and "1e" are errors.
            if (m_p == digits)
                fail("invalid number");
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char *digits = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == digits)
                fail("invalid number");
        }
        const qsizetype length = m_p - start;
        // Short integers are exact in a double: convert directly.
        if (integral && length <= 16) {
            const char *q = start;
            const bool negative = *q == '-';
            if (negative)
                ++q;
            // With at most 16 characters the value stays below 10^16, so it cannot overflow
            // qint64.
            qint64 value = 0;
            for (; q < m_p; ++q)
                value = value * 10 + (*q - '0');
            // The sign is applied after the conversion, so "-0" becomes negative zero, as a full
            // floating-point reading would give.
            return negative ? -double(value) : double(value);
        }
        double value = 0;
        const auto result = std::from_chars(start, m_p, value);
        // from_chars reports results that are too large and too small with the same code and
        // leaves value untouched. The second reading, which works on a null-terminated copy,
        // separates the two: only an infinite result is refused.
        if (result.ec == std::errc::result_out_of_range) {
            // Mirror the platform reader: overflow is not a number it accepts.
            char buffer[512];
            if (length < qsizetype(sizeof buffer)) {
                std::memcpy(buffer, start, length);
                buffer[length] = 0;
                value = NumberText::strtodC(buffer);
            }
            if (std::isinf(value))
                fail("number out of range");
        } else if (result.ec != std::errc() || result.ptr != m_p) {
            fail("invalid number");
        }
        return value;
    }

    // The next unread byte. It may equal m_end, so each read through it is preceded by a bounds
    // test.
    const char *m_p;
    const char *m_end;
    // The views point into the input bytes, so entries are valid only as long as those bytes are.
    // The table lasts for one parse.
    std::unordered_map<std::string_view, QString> m_keys;
    // Holds the finished members of all objects still open, outermost at the bottom. Each level
    // owns the part above its own base index.
    std::vector<JSON::Member> m_memberStack;
    std::vector<JSON> m_valueStack;
};

// Every rejection arrives as a JSONParseError, including empty input, which fails as an unexpected
// end of data.
JSON JSON::parse(const QByteArray &bytes)
{
    return JSONReader(bytes).readDocument();
}

// ---- writing ----------------------------------------------------------------------------

namespace {

// Writes the text as UTF-8 straight from UTF-16, escaping as the platform writer does
// ("/" included); a lone surrogate becomes U+FFFD.
void writeString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    // Worst case: every unit becomes a six-byte escape. Write through a raw pointer into spare
    // capacity (grown geometrically), then trim.
    const qsizetype start = out.size();
    // Two quotes plus six bytes per unit, so a text of two units gets 14. UTF-8 needs at most
    // three bytes per unit, so escapes are the worst case and the loop needs no bounds tests.
    const qsizetype needed = start + text.size() * 6 + 2;
    if (out.capacity() < needed)
        out.reserve(std::max(needed, out.capacity() * 2));
    out.resize(needed);
    // Taken after reserve and resize, since either can move the buffer. Nothing below may resize
    // out until the writing is finished.
    char *w = out.data() + start;
    *w++ = '"';
    while (p < end) {
        const char16_t u = *p++;
        if (u >= 0x80) {
            char32_t code = u;
            // A proper pair uses up both units and becomes one four-byte character. The bounds
            // test comes before looking at the second unit.
            if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p))
                code = QChar::surrogateToUcs4(u, *p++);
            else if (QChar::isSurrogate(u))
                code = 0xFFFD;
            char bytes[4];
            int n;
            // Splits the code into groups of six bits from the low end, with the length marked in
            // the first byte: U+00E9 becomes C3 A9.
            if (code < 0x800) {
                bytes[0] = char(0xC0 | (code >> 6)), bytes[1] = char(0x80 | (code & 0x3F)), n = 2;
            } else if (code < 0x10000) {
                bytes[0] = char(0xE0 | (code >> 12)), bytes[1] = char(0x80 | ((code >> 6) & 0x3F));
                bytes[2] = char(0x80 | (code & 0x3F)), n = 3;
            } else {
                bytes[0] = char(0xF0 | (code >> 18)), bytes[1] = char(0x80 | ((code >> 12) & 0x3F));
                bytes[2] = char(0x80 | ((code >> 6) & 0x3F)), bytes[3] = char(0x80 | (code & 0x3F)), n = 4;
            }
            std::memcpy(w, bytes, size_t(n));
            w += n;
            continue;
        }
        // The unit is below 0x80 here, so the narrowing loses nothing.
        const char c = char(u);
        char escaped = 0;
        switch (c) {
        case '"': escaped = '"'; break;
        case '\\': escaped = '\\'; break;
        case '/': escaped = '/'; break;
        case '\n': escaped = 'n'; break;
        case '\r': escaped = 'r'; break;
        case '\t': escaped = 't'; break;
        case '\b': escaped = 'b'; break;
        case '\f': escaped = 'f'; break;
        default:
            break;
        }
        if (escaped) {
            *w++ = '\\';
            *w++ = escaped;
        } else if (u < 0x20) {
            const char escape[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
            std::memcpy(w, escape, 6);
            w += 6;
        } else {
            *w++ = c;
        }
    }
    *w++ = '"';
    // Cuts off the unused worst-case space and keeps the capacity for the next write.
    out.resize(w - out.constData());
}

bool writeNumber(QByteArray &out, double x)
{
    // JSON has no notation for infinity or NaN, so the caller is told that nothing was written.
    if (!std::isfinite(x))
        return false;
    char buffer[64];
    std::to_chars_result result;
    // Whole numbers below 2^53 in magnitude are written as plain digits: 1e15 comes out as
    // 1000000000000000 rather than 1e+15. Others get the shortest form that reads back as the same
    // double.
    if (std::trunc(x) == x && std::fabs(x) < 9007199254740992.0)
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<qint64>(x)); // -0 → 0
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, x);
    out.append(buffer, result.ptr - buffer);
    return true;
}

// On false the output is left cut off in the middle, and the failure passes straight up through
// all levels. The caller must then discard out.
bool writeValue(QByteArray &out, const JSON &value)
{
    switch (value.kind()) {
    case JSON::Kind::object: {
        out.append('{');
        bool first = true;
        // Members are already in key order, so objects with equal content give the same bytes
        // regardless of how they were built.
        for (const JSON::Member &member : value.objectValue()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, member.first);
            out.append(':');
            if (!writeValue(out, member.second))
                return false;
        }
        out.append('}');
        return true;
    }
    case JSON::Kind::array: {
        out.append('[');
        bool first = true;
        for (const JSON &element : value.arrayValue()) {
            if (!first)
                out.append(',');
            first = false;
            if (!writeValue(out, element))
                return false;
        }
        out.append(']');
        return true;
    }
    case JSON::Kind::string:
        writeString(out, value.stringValue());
        return true;
    case JSON::Kind::number:
        // The kind is known to be number, for which doubleValue always holds a value.
        return writeNumber(out, *value.doubleValue());
    case JSON::Kind::boolean:
        out.append(value.boolValue() ? "true" : "false");
        return true;
    case JSON::Kind::null:
        out.append("null");
        return true;
    }
    return false;
}

} // namespace

QByteArray JSON::serialized() const
{
    QByteArray out;
    out.reserve(256);
    // One number that cannot be written turns the whole result into null, not just its own place:
    // [1, NaN] gives null rather than [1,null]. The partial text in out is dropped.
    if (!writeValue(out, *this))
        return QByteArrayLiteral("null");
    return out;
}

QString JSON::jsonString() const
{
    // Our writer always produces valid UTF-8 (QString::toUtf8 replaces lone surrogates).
    return QString::fromUtf8(serialized());
}
