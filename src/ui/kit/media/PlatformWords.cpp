#include "ui/kit/media/PlatformWords.h"

namespace PlatformWords {

Platform current()
{
#if defined(Q_OS_MACOS)
    return Platform::macOS;
#elif defined(Q_OS_WIN)
    return Platform::windows;
#else
    return Platform::linuxDesktop;
#endif
}

QString revealInFileManager(Platform platform)
{
    return platform == Platform::macOS ? QStringLiteral("在访达中显示") : QStringLiteral("在文件管理器中显示");
}

QString systemName(Platform platform)
{
    switch (platform) {
    case Platform::macOS:
        return QStringLiteral("macOS");
    case Platform::linuxDesktop:
        return QStringLiteral("Linux");
    case Platform::windows:
        return QStringLiteral("Windows");
    }
    return QStringLiteral("Linux");
}

} // namespace PlatformWords
