/*
 * Checks how purchase answers are read and how purchase requests are written. Items and deliveries
 * are table-driven: a _data() slot fills rows of an answer and its expected result, and the slot
 * of the same name runs once per row. Item lists are reduced to short texts by summary(), so a row
 * shows which products survive and in what order, while itemFields() compares a whole item. The
 * last test fixes the request bodies, including the exact serialized bytes of a verification.
 */
#include "core/rules/IAP.h"

#include "support/TestEnvironment.h"

#include <QTest>

// addColumn() and QFETCH pass values through the meta-type system, which has to know this type.
Q_DECLARE_METATYPE(IAP::Delivery)

namespace {

// Id, kind and points vary between the rows; the other fields are constant, so itemFields() can
// name them. Left out, points is a default-constructed JSON.
JSON row(const JSON &productID, const JSON &kind, const JSON &points = JSON())
{
    return JSON::object({{"productId", productID},
                         {"kind", kind},
                         {"points", points},
                         {"planType", "vip"},
                         {"cycle", "month"},
                         {"name", "月度会员"},
                         {"description", "每月积分"}});
}

// Product ids and points of the items, "id:kind:points" each ("-" without points).
QStringList summary(const QList<IAP::Item> &items)
{
    QStringList result;
    for (const IAP::Item &item : items)
        result << item.productID + u':' + item.kind + u':'
                      + (item.points ? QString::number(*item.points) : QStringLiteral("-"));
    return result;
}

} // namespace

class TestIAP final : public QObject {
    Q_OBJECT

private slots:
    void items_data()
    {
        QTest::addColumn<JSON>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no list") << JSON::object() << QStringList{};
        // The kind is matched exactly: "Plan" and "coupon" are both dropped, and the remaining
        // rows keep their order.
        QTest::newRow("kinds") << JSON::object({{"list", JSON::array({row("a", "plan", 30), row("b", "points", 600),
                                                                      row("c", "Plan"), row("d", "coupon")})}})
                               << QStringList{"a:plan:30", "b:points:600"};
        QTest::newRow("first accepted wins")
            << JSON::object({{"list", JSON::array({row("a", "plan", 1), row("a", "points", 2)})}})
            << QStringList{"a:plan:1"};
        // The kind is checked before the id is marked as taken: "PLAN" is dropped, so the second
        // "a" is still accepted, with 2 points.
        QTest::newRow("a dropped row claims nothing")
            << JSON::object({{"list", JSON::array({row("a", "PLAN", 1), row("a", "points", 2)})}})
            << QStringList{"a:points:2"};
        // A number or a boolean becomes text as an id; a row whose id is a default-constructed
        // JSON is dropped.
        QTest::newRow("ids of other kinds")
            << JSON::object({{"list", JSON::array({row(42, "plan"), row(true, "plan"), row(JSON(), "plan")})}})
            << QStringList{"42:plan:-", "true:plan:-"};
        // Points in text are cut to a whole number, so "12.7" gives 12. Unreadable points leave
        // the item without points but do not drop it.
        QTest::newRow("points as text")
            << JSON::object({{"list", JSON::array({row("a", "points", "12"), row("b", "points", "12.7"),
                                                   row("c", "points", "abc")})}})
            << QStringList{"a:points:12", "b:points:12", "c:points:-"};
    }
    void items()
    {
        QFETCH(JSON, answer);
        QFETCH(QStringList, expected);
        QCOMPARE(summary(IAP::items(answer)), expected);
    }

    void itemFields()
    {
        const QList<IAP::Item> items = IAP::items(JSON::object({{"list", JSON::array({row("a", "plan", 30)})}}));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first(), (IAP::Item{QStringLiteral("a"), QStringLiteral("plan"), 30, QStringLiteral("vip"),
                                           QStringLiteral("month"), QStringLiteral("月度会员"),
                                           QStringLiteral("每月积分")}));
    }

    void delivery_data()
    {
        QTest::addColumn<JSON>("answer");
        QTest::addColumn<IAP::Delivery>("expected");
        // The texts expected when the answer brings no message of its own; a message in the answer
        // replaces them.
        const QString rejected = QStringLiteral("该笔购买未通过服务端校验，如已扣款请联系客服");
        const QString waiting = QStringLiteral("支付成功，正在等待服务端确认到账");
        QTest::newRow("credited") << JSON::object({{"status", "credited"}, {"points", 600}, {"message", "好"}})
                                  << IAP::Delivery(IAP::Credited{600, QStringLiteral("好")});
        // A duplicate counts as credited, since the points have already arrived. No default text
        // is put in here: the message stays empty.
        QTest::newRow("duplicate without message") << JSON::object({{"status", "duplicate"}, {"points", 5}})
                                                   << IAP::Delivery(IAP::Credited{5, QString()});
        QTest::newRow("credited without points") << JSON::object({{"status", "credited"}})
                                                 << IAP::Delivery(IAP::Credited{std::nullopt, QString()});
        QTest::newRow("rejected") << JSON::object({{"status", "rejected"}}) << IAP::Delivery(IAP::Rejected{rejected});
        QTest::newRow("revoked") << JSON::object({{"status", "revoked"}}) << IAP::Delivery(IAP::Rejected{rejected});
        QTest::newRow("refunded with message") << JSON::object({{"status", "refunded"}, {"message", "已退款"}})
                                               << IAP::Delivery(IAP::Rejected{QStringLiteral("已退款")});
        QTest::newRow("pending") << JSON::object({{"status", "pending"}}) << IAP::Delivery(IAP::Pending{waiting});
        QTest::newRow("pending with message") << JSON::object({{"status", "pending"}, {"message", "稍候"}})
                                              << IAP::Delivery(IAP::Pending{QStringLiteral("稍候")});
        // Statuses are case-sensitive, and an unrecognised or absent one means waiting rather than
        // rejection, so an unclear answer never tells a buyer that the purchase failed.
        QTest::newRow("capitals") << JSON::object({{"status", "Credited"}}) << IAP::Delivery(IAP::Pending{waiting});
        QTest::newRow("unknown word") << JSON::object({{"status", "granted"}}) << IAP::Delivery(IAP::Pending{waiting});
        QTest::newRow("no status") << JSON::object() << IAP::Delivery(IAP::Pending{waiting});
    }
    void delivery()
    {
        QFETCH(JSON, answer);
        QFETCH(IAP::Delivery, expected);
        QVERIFY(IAP::delivery(answer) == expected);
    }

    void bodies()
    {
        QCOMPARE(IAP::prepareBody(QStringLiteral("plan.month")), JSON::object({{"productId", "plan.month"}}));
        // The largest 64-bit id, 18446744073709551615, lies far above 2^53, up to which a double
        // holds every integer exactly; sent as text it keeps all its digits.
        const JSON body = IAP::verifyBody(QStringLiteral("jws"), QStringLiteral("plan.month"),
                                          std::numeric_limits<quint64>::max(), QStringLiteral("restore"));
        // Compared as bytes, so the alphabetical key order and the compact form without spaces
        // count too.
        QCOMPARE(body.serialized(), QByteArray(R"({"productId":"plan.month","signedTransaction":"jws",)"
                                               R"("source":"restore","transactionId":"18446744073709551615"})"));
        QVERIFY(body[u"transactionId"].isString());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file.
MIRAVEL_TEST_MAIN(TestIAP, QCoreApplication)
#include "tst_IAP.moc"
