// Any typed address: either refused with the input error or a usable base address that names a
// host, has no credentials, query, fragment or trailing slash, and whose saved text validates to
// the same address again (the next start reads that text back).
#include "FuzzCheck.h"

#include "core/APIConfig.h"
#include "core/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool allowHTTP = data[0] & 1;
    const QString text = fuzzText(data + 1, size - 1);
    QUrl url;
    try {
        url = APIConfig::validatedBaseURL(text, allowHTTP);
    } catch (const InputError &) {
        return 0;
    }
    FUZZ_CHECK(url.isValid() && !url.host().isEmpty(), "a host");
    const QString scheme = url.scheme().toLower();
    FUZZ_CHECK(scheme == u"https" || (allowHTTP && scheme == u"http"), "an allowed scheme");
    FUZZ_CHECK(url.userName().isEmpty() && url.password().isEmpty(), "no credentials");
    FUZZ_CHECK(!url.hasQuery() && !url.hasFragment(), "no query or fragment");
    const QString saved = APIConfig::addressText(url);
    FUZZ_CHECK(!saved.endsWith(u'/'), "no trailing slash");
    QUrl again;
    try {
        again = APIConfig::validatedBaseURL(saved, allowHTTP);
    } catch (const InputError &) {
        FUZZ_CHECK(false, "a validated address validates again");
    }
    FUZZ_CHECK(again == url, "validation is stable");
    FUZZ_CHECK(APIConfig::addressText(again) == saved, "the saved text is stable");
    return 0;
}
