// Any typed or pasted text: the sign-in fields keep only numbers, in order, at most the limit.
#include "FuzzCheck.h"

#include "core/Graphemes.h"
#include "ui/shell/DigitFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype limit = data[0] % 16;
    const QString text = fuzzText(data + 1, size - 1);
    const QString kept = DigitFilter::filtered(text, limit);

    qsizetype characters = 0;
    qsizetype start = 0;
    for (const qsizetype end : Graphemes::ends(kept)) {
        const QStringView character = QStringView(kept).sliced(start, end - start);
        start = end;
        ++characters;
        const char32_t base = character.size() > 1 && character[0].isHighSurrogate()
                                  ? QChar::surrogateToUcs4(character[0], character[1])
                                  : character[0].unicode();
        FUZZ_CHECK(QChar::isNumber(base), "only numbers are kept");
    }
    FUZZ_CHECK(characters <= limit, "at most the limit");
    // Kept characters come from the text in order.
    qsizetype from = 0;
    for (const QChar c : kept) {
        from = text.indexOf(c, from);
        FUZZ_CHECK(from >= 0, "kept in order from the text");
        ++from;
    }
    return 0;
}
