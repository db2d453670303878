/*
 * Picks interface wording by platform: the preprocessor settles `current()` at build time, while
 * the other functions branch on their argument at run time, so one build can produce the wording
 * for each platform. The membership texts both ask `hasPlatformStore`, so they switch together.
 */
#include "ui/kit/media/PlatformWords.h"

namespace PlatformWords {

Platform current()
{
#if defined(Q_OS_MACOS)
    return Platform::macOS;
#elif defined(Q_OS_WIN)
    return Platform::windows;
#else
    // Neither macOS nor Windows: other Unix systems also land here and read as Linux.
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
    // Reached only by a value outside the enumeration; leaving out a `default` lets compilers warn
    // when a new platform has no case.
    return QStringLiteral("Linux");
}

QString preferencesCommand(Platform platform)
{
    return platform == Platform::macOS ? QStringLiteral("偏好设置…") : QStringLiteral("首选项…");
}

QString submitShortcutHint(Platform platform)
{
    return platform == Platform::macOS ? QStringLiteral("⌘↩ 提交") : QStringLiteral("Ctrl↩ 提交");
}

bool hasPlatformStore(Platform platform)
{
    return platform == Platform::macOS;
}

QString subscribedNote(Platform platform)
{
    return hasPlatformStore(platform) ? QStringLiteral("已订阅 · 可在系统设置中管理") : QStringLiteral("已订阅");
}

QString subscriptionTerms(Platform platform)
{
    if (hasPlatformStore(platform))
        return QStringLiteral("· 会员为自动续期订阅，确认购买后通过 Apple 账户扣款。\n"
                              "· 订阅在当前周期结束前 24 小时内自动续费，除非提前至少 24 小时关闭自动续订。\n"
                              "· 可在「设置 → Apple 账户 → 订阅」中管理或取消订阅。\n"
                              "· 会员权益与赠送积分以Miravel服务端发放为准。");
    return QStringLiteral("· 会员为自动续期订阅。\n"
                          "· 订阅在当前周期结束前 24 小时内自动续费，除非提前至少 24 小时关闭自动续订。\n"
                          "· 会员权益与赠送积分以Miravel服务端发放为准。");
}

} // namespace PlatformWords
