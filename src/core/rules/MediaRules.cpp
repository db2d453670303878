#include "MediaRules.h"

#include "core/Graphemes.h"
#include "core/NumberText.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// An address the object store can process: it parses and names a host.
std::optional<QUrl> hostedURL(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Signed addresses break when a query item is added, and processed ones already carry a step.
bool isSignedOrProcessed(const QUrl &url)
{
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    return std::any_of(items.begin(), items.end(), [](const auto &item) {
        const QString name = item.first.toLower();
        return name.contains(u"signature") || name == u"ossaccesskeyid"
            || name.startsWith(u"x-amz-") || name.startsWith(u"x-oss-");
    });
}

// Adds the processing step as the last query item by editing the address text, so the existing
// query keeps its exact form (re-encoding it could break a server's reading of it).
QString withProcessing(const QString &address, const QString &value)
{
    const qsizetype hash = address.indexOf(u'#');
    const QString beforeFragment = hash < 0 ? address : address.left(hash);
    const QString fragment = hash < 0 ? QString() : address.mid(hash);
    const qsizetype question = beforeFragment.indexOf(u'?');
    const QString base = question < 0 ? beforeFragment : beforeFragment.left(question);
    const QString query = question < 0 ? QString() : beforeFragment.mid(question + 1);
    const QString item = QStringLiteral("x-oss-process=") + value;
    return base + u'?' + (query.isEmpty() ? item : query + u'&' + item) + fragment;
}

// A finite decimal number as sign, significant digits and the position of the decimal point
// within them: value = 0.<digits> x 10^point.
struct Decimal {
    bool negative = false;
    QString digits;
    int point = 0;
};

Decimal shortestDecimal(double x)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    const QString text = QString::fromLatin1(buffer, result.ptr - buffer); // "-1.2345e+01"
    const qsizetype e = text.indexOf(u'e');
    Decimal d;
    QString mantissa = text.left(e);
    if (mantissa.startsWith(u'-')) {
        d.negative = true;
        mantissa.remove(0, 1);
    }
    d.digits = mantissa.remove(u'.');
    d.point = text.mid(e + 1).toInt() + 1;
    return d;
}

// Strict decimal text: optional sign, digits with an optional fraction, optional exponent.
std::optional<Decimal> parseDecimal(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]{1,6}))?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    Decimal d;
    d.negative = match.captured(1) == u"-";
    d.digits = whole + fraction;
    d.point = int(whole.size()) + match.captured(4).toInt();
    return d;
}

enum class Halves { toEven, awayFromZero };

// The number rounded to `places` fraction digits, as "<int>.<fraction>" with exactly `places`
// fraction digits and no grouping; the sign only when the rounded value is not zero.
QString rounded(const Decimal &d, int places, Halves halves)
{
    const qsizetype keep = qsizetype(d.point) + places;
    QString kept;
    if (keep > 0)
        kept = d.digits.left(keep).leftJustified(keep, u'0', true);
    QChar first = u'0';
    bool restNonZero = false;
    if (keep >= 0 && keep < d.digits.size()) {
        first = d.digits.at(keep);
        const QStringView rest = QStringView(d.digits).mid(keep + 1);
        restNonZero = std::any_of(rest.begin(), rest.end(), [](QChar c) { return c != u'0'; });
    }
    bool up = first > u'5' || (first == u'5' && restNonZero);
    if (first == u'5' && !restNonZero) {
        const bool lastOdd = !kept.isEmpty() && (kept.back().unicode() - u'0') % 2 == 1;
        up = halves == Halves::awayFromZero || lastOdd;
    }
    if (up) {
        qsizetype i = kept.size() - 1;
        for (; i >= 0 && kept.at(i) == u'9'; --i)
            kept[i] = u'0';
        if (i >= 0)
            kept[i] = QChar(kept.at(i).unicode() + 1);
        else
            kept.prepend(u'1');
    }
    kept = kept.rightJustified(places + 1, u'0');
    QString whole = kept.left(kept.size() - places);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    const QString fraction = kept.right(places);
    const bool zero = std::all_of(kept.begin(), kept.end(), [](QChar c) { return c == u'0'; });
    const QString sign = d.negative && !zero ? QStringLiteral("-") : QString();
    return places > 0 ? sign + whole + u'.' + fraction : sign + whole;
}

} // namespace

namespace MediaRules {

QString thumbnailURL(const QString &address, int width)
{
    const auto url = hostedURL(address);
    if (!url || isSignedOrProcessed(*url))
        return address;
    const int clamped = std::clamp(width, 64, 1600);
    return withProcessing(address, QStringLiteral("image/resize,m_lfit,w_") + QString::number(clamped));
}

QString assetCover(const JSON &asset)
{
    const QString address = asset.text(u"fileUrl");
    if (asset.text(u"type") != u"video")
        return thumbnailURL(address, 480);
    const auto url = hostedURL(address);
    if (!url)
        return address;
    if (isSignedOrProcessed(*url))
        return QString();
    return withProcessing(address, QStringLiteral("video/snapshot,t_0,f_jpg,w_480,m_fast"));
}

JSON assetReference(const JSON &asset)
{
    const QString title = asset.text(u"title");
    return JSON::object({
        {QStringLiteral("url"), asset.text(u"fileUrl")},
        {QStringLiteral("mediaType"), asset.text(u"type")},
        {QStringLiteral("name"), title.isEmpty() ? QStringLiteral("资产参考") : title},
    });
}

double videoDisplayRatio(double width, double height, int rotationDegrees)
{
    const bool usable = std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
    if (!usable)
        return 16.0 / 9.0;
    if (rotationDegrees == 90 || rotationDegrees == 270)
        return height / width;
    return width / height;
}

QString pointsAmount(const QString &points)
{
    const auto value = NumberText::toDouble(points);
    // "nan" and "inf" read as numbers but are no amount to show.
    if (!value || !std::isfinite(*value))
        return QStringLiteral("—");
    QString text = rounded(shortestDecimal(*value), 2, Halves::toEven);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString padded(const QString &text, int length)
{
    const qsizetype count = Graphemes::count(text);
    if (count >= length)
        return text;
    return QString(length - count, u'0') + text;
}

QString yuan(const QString &amount)
{
    const auto value = parseDecimal(amount);
    // Beyond this the amount has no sensible display (the platform's decimal overflows too).
    if (!value || value->point > 128)
        return QStringLiteral("—");
    return rounded(*value, 2, Halves::awayFromZero);
}

QString paymentStatus(const QString &status, bool demo)
{
    if (status == u"paid")
        return demo ? QStringLiteral("演示完成") : QStringLiteral("支付成功");
    if (status == u"cancelled")
        return QStringLiteral("已取消");
    if (status == u"failed")
        return QStringLiteral("支付失败");
    if (status == u"expired" || status == u"closed")
        return QStringLiteral("已关闭");
    if (status == u"unknown")
        return QStringLiteral("结果待核对");
    return QStringLiteral("等待支付确认");
}

} // namespace MediaRules
