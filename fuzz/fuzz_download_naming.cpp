// Any name and folder from service data: every name the download rules produce is one safe
// path component: not empty, not "." or "..", no "/" or control character, at most 255 bytes.
#include "FuzzCheck.h"

#include "ui/kit/media/MediaNaming.h"

namespace {

void checkComponent(const QString &name, const char *what)
{
    FUZZ_CHECK(!name.isEmpty(), what);
    FUZZ_CHECK(name != u"." && name != u"..", what);
    for (const QChar c : name)
        FUZZ_CHECK(c != u'/' && c != u'\\' && c != u'\0' && c.category() != QChar::Other_Control, what);
    FUZZ_CHECK(name.toUtf8().size() <= 255, what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const bool video = data[0] & 1;
    const int counter = 2 + data[1];
    // The rest is "name\nsource address": both come from service data.
    const QString text = fuzzText(data + 2, size - 2);
    const qsizetype split = text.indexOf(u'\n');
    const QString name = split < 0 ? text : text.left(split);
    const QUrl source(split < 0 ? QString() : text.mid(split + 1));

    const QString folder = MediaNaming::folderName(name);
    if (!name.isEmpty())
        checkComponent(folder, "folder name");
    const QString file = MediaNaming::fileName(name, video, source, 1700000000);
    checkComponent(file, "file name");
    checkComponent(MediaNaming::numbered(file, counter), "numbered file name");
    checkComponent(MediaNaming::fileName(std::nullopt, video, source, 1700000000), "generated file name");
    return 0;
}
