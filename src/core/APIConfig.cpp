#include "APIConfig.h"

#include "Errors.h"

namespace {

// The raw authority of "scheme://authority/…": QUrl drops an empty user part ("https://@h").
QStringView authorityText(QStringView url)
{
    const qsizetype start = url.indexOf(u"://");
    if (start < 0)
        return {};
    QStringView rest = url.mid(start + 3);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'/' || rest[i] == u'?' || rest[i] == u'#')
            return rest.first(i);
    }
    return rest;
}

} // namespace

namespace APIConfig {

QString defaultBaseURL()
{
    return QStringLiteral(MIRAVEL_DEFAULT_API);
}

QString defaultCaptchaID()
{
    return QStringLiteral(MIRAVEL_DEFAULT_CAPTCHA_ID);
}

const QSet<QString> &longTaskPaths()
{
    static const QSet<QString> paths = {
        QStringLiteral("workspace/storyboards/mention-materials"),
        QStringLiteral("workspace/storyboards/related-materials"),
        QStringLiteral("workspace/open-gen/generate"),
        QStringLiteral("workspace/open-gen/agent-runs"),
        QStringLiteral("workspace/storyboards/extract"),
        QStringLiteral("workspace/materials/extract-episode"),
        QStringLiteral("workspace/project/analyze"),
    };
    return paths;
}

bool isLongTaskPath(const QString &path)
{
    return longTaskPaths().contains(path.startsWith(u'/') ? path.mid(1) : path);
}

QUrl validatedBaseURL(const QString &text, bool allowHTTP)
{
    const QString invalid = QStringLiteral("请输入有效的 HTTPS 接口地址");
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    require(!trimmed.isEmpty() && url.isValid(), invalid);
    const QString scheme = url.scheme().toLower();
    require(!scheme.isEmpty(), invalid);
    require(!url.host().isEmpty(), invalid);
    require(url.userName().isEmpty() && url.password().isEmpty() && !url.hasQuery() && !url.hasFragment()
                && !authorityText(trimmed).contains(u'@'),
            invalid);
    require(scheme == u"https" || (allowHTTP && scheme == u"http"), invalid);
    QString stripped = trimmed;
    while (stripped.endsWith(u'/'))
        stripped.chop(1);
    const QUrl result(stripped, QUrl::StrictMode);
    require(result.isValid() && !result.host().isEmpty(), invalid);
    // The saved text is read back at the next start. Qt saves some noncharacters as a text that
    // reads back as another address: such an address is refused now rather than changed then.
    require(QUrl(addressText(result), QUrl::StrictMode) == result, invalid);
    return result;
}

QString addressText(const QUrl &base)
{
    return base.toString(QUrl::FullyEncoded);
}

} // namespace APIConfig
