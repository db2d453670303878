#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

// Connection constants of the service client and the rule that accepts a typed service address.
namespace APIConfig {

QString defaultBaseURL();
QString defaultCaptchaID();

// The service paths whose requests run with the long time-outs (analysis, extraction,
// generation and agent runs answer after minutes).
const QSet<QString> &longTaskPaths();

// Exact match after one leading "/" is removed.
bool isLongTaskPath(const QString &path);

// Throws InputError "请输入有效的 HTTPS 接口地址" unless the text is an https (or, when allowed,
// http) address with a host and no user, password, query or fragment.
QUrl validatedBaseURL(const QString &text, bool allowHTTP = false);

// The text a validated address is saved, shown and compared in: fully percent-encoded, so that
// it validates to the same address again (a decoded "%20" would come back as a blank).
QString addressText(const QUrl &base);

} // namespace APIConfig
