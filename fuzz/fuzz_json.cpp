// Any bytes: parsing never crashes, nesting stays within the limit, and a parsed value
// serialises to text that parses back to an equal value and serialises the same again.
#include "FuzzCheck.h"

#include "core/JSON.h"

namespace {

constexpr int depthLimit = 512;

int depthOf(const JSON &value)
{
    int deepest = 0;
    if (value.isArray()) {
        for (const JSON &element : value.arrayValue())
            deepest = std::max(deepest, depthOf(element));
        return deepest + 1;
    }
    if (value.isObject()) {
        for (const JSON::Member &member : value.objectValue())
            deepest = std::max(deepest, depthOf(member.second));
        return deepest + 1;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    JSON value;
    try {
        value = JSON::parse(fuzzBytes(data, size));
    } catch (const JSONParseError &) {
        return 0;
    }
    FUZZ_CHECK(depthOf(value) <= depthLimit, "nesting limit");
    const QByteArray text = value.serialized();
    JSON again;
    try {
        again = JSON::parse(text);
    } catch (const JSONParseError &) {
        FUZZ_CHECK(false, "serialised text parses");
    }
    FUZZ_CHECK(again == value, "round trip keeps the value");
    FUZZ_CHECK(again.serialized() == text, "serialisation is stable");
    return 0;
}
