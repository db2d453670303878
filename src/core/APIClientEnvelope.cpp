// The response envelope {code, message, data}: pure, so it is also fuzzed on its own.
#include "APIClient.h"

#include "Errors.h"
#include "NumberText.h"

JSON APIClient::decode(const QByteArray &bytes, int status)
{
    if (status == 401)
        throw APIError::httpStatus(401, QStringLiteral("登录已失效，请重新登录"));
    if (status < 200 || status > 299)
        throw APIError::httpStatus(status, QStringLiteral("请求失败（HTTP %1）").arg(status));
    JSON root;
    try {
        root = JSON::parse(bytes);
    } catch (const JSONParseError &) {
        root = JSON();
    }
    // The status was a success: an answer that cannot be read leaves what the service did unknown.
    if (!root.isObject())
        throw APIError::malformedAnswer();
    const JSON code = root[u"code"];
    std::optional<double> value;
    if (code.isNumber() || code.isString())
        value = code.doubleValue();
    if (!value)
        throw APIError::unreadableAnswer(QStringLiteral("响应缺少业务状态码"));
    if (*value != 0) {
        QString message = root.text(u"message");
        if (message.isEmpty())
            message = QStringLiteral("请求失败");
        // A code without an integer form (not finite, beyond 64 bits) reads as -1.
        throw APIError(NumberText::truncated(*value).value_or(-1), message);
    }
    const JSON data = root[u"data"];
    if (!data.isObject())
        throw APIError::unreadableAnswer(QStringLiteral("响应缺少 data"));
    return data;
}
