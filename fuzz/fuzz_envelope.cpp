// A reply with any status and any body: the envelope decode gives the "data" object or an
// APIError, never anything else; a status outside 2xx is always that status's error.
#include "FuzzCheck.h"

#include "core/APIClient.h"
#include "core/Errors.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes pick the status: 0..1023 covers every class and the odd ones.
    const int status = ((data[0] << 8) | data[1]) & 0x3ff;
    const QByteArray body = fuzzBytes(data + 2, size - 2);
    try {
        const JSON result = APIClient::decode(body, status);
        FUZZ_CHECK(status >= 200 && status <= 299, "only a 2xx reply decodes");
        FUZZ_CHECK(result.isObject(), "decoded data is an object");
    } catch (const APIError &error) {
        if (status < 200 || status > 299)
            FUZZ_CHECK(error.code() == status, "a failed status is the error's code");
        FUZZ_CHECK(!error.message().isEmpty(), "an error has a text");
    }
    return 0;
}
