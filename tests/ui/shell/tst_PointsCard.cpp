/*
 * Checks how the points card turns the service's loosely typed JSON into text: balances, the
 * expiry line, the error and the size of the amount. PointsCard::expiryText() and
 * PointsAmountLabel::basePixelSize() are tested as plain functions, then the same values are read
 * back from a widget that got them through setInputs(). Its four inputs are the points, the
 * workspace name, an optional error and whether a load is running. No store or service takes part.
 */
#include "support/TestEnvironment.h"

#include "ui/shell/profile/PointsAmountLabel.h"
#include "ui/shell/profile/PointsCard.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace {

JSON lot(JSON points, JSON days)
{
    return JSON::object({{"availablePoints", points}, {"expireInDays", days}});
}

JSON lots(std::initializer_list<JSON> entries)
{
    return JSON::object({{"balanceLots", JSON::array(entries)}});
}

} // namespace

class TestPointsCard final : public QObject {
    Q_OBJECT

private slots:
    void expiry_data()
    {
        QTest::addColumn<JSON>("points");
        QTest::addColumn<QString>("expected"); // empty: no expiry line
        // The lot with 0 points is dropped although it has 1 day left. Text "20" counts as a
        // number, so the line takes that lot's 5 days, which is also less than the 9 of the last
        // lot.
        QTest::newRow("zero entry dropped, text counts") << lots({lot(0, 1), lot("20", 5), lot(3, 9)})
                                                         << QStringLiteral("最近到期 · 5 天");
        QTest::newRow("boolean points are another kind") << lots({lot(true, 1), lot(2, 7)})
                                                         << QStringLiteral("最近到期 · 7 天");
        QTest::newRow("only a boolean") << lots({lot(true, 1)}) << QString();
        // Four lots fail in four ways: negative, not a number, zero as text, and null. The fifth
        // shows that points need not be whole, so its 8 days are used.
        QTest::newRow("negative and unparsable dropped")
            << lots({lot(-5, 1), lot("abc", 2), lot("0", 3), lot(JSON(), 4), lot(1.5, 8)}) << QStringLiteral("最近到期 · 8 天");
        QTest::newRow("decimal text points") << lots({lot("0.01", 6)}) << QStringLiteral("最近到期 · 6 天");
        // A day count below zero is not dropped like a negative point count: -3 is read as today
        // and is preferred to the 4 days after it.
        QTest::newRow("negative days is today") << lots({lot(10, -3), lot(10, 4)}) << QStringLiteral("最近到期 · 今天");
        QTest::newRow("zero days is today") << lots({lot(10, 0)}) << QStringLiteral("最近到期 · 今天");
        QTest::newRow("day text truncated") << lots({lot(10, "2.9")}) << QStringLiteral("最近到期 · 2 天");
        QTest::newRow("day number truncated") << lots({lot(10, 3.7)}) << QStringLiteral("最近到期 · 3 天");
        QTest::newRow("entries without days skipped") << lots({lot(10, JSON()), lot(10, "soon"), lot(10, 12)})
                                                      << QStringLiteral("最近到期 · 12 天");
        // Points are fine in both lots, but null and a boolean are no day counts, so there is no
        // line at all.
        QTest::newRow("kept entries all lack days") << lots({lot(10, JSON()), lot(4, true)}) << QString();
        QTest::newRow("no entries") << JSON::object() << QString();
        QTest::newRow("non-object rows ignored") << JSON::object({{"balanceLots", JSON::array({JSON(5), lot(1, 2)})}})
                                                 << QStringLiteral("最近到期 · 2 天");
    }

    void expiry()
    {
        QFETCH(JSON, points);
        QFETCH(QString, expected);
        // No line is folded into an empty string here, which lets an empty `expected` stand for
        // it.
        QCOMPARE(PointsCard::expiryText(points).value_or(QString()), expected);
        // The card shows the same line, and none at all while it shows an error.
        PointsCard card({});
        card.setInputs({points, QStringLiteral("空间"), std::nullopt, false});
        QCOMPARE(card.expiry(), expected);
        card.setInputs({points, QStringLiteral("空间"), QStringLiteral("出错了"), false});
        QCOMPARE(card.expiry(), QString());
    }

    void balances_data()
    {
        QTest::addColumn<JSON>("points");
        QTest::addColumn<QString>("space");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QStringList>("shown"); // amount, frozen, locked, error, space, refresh name
        const JSON full = JSON::object({{"availableBalance", "100"}, {"frozenBalance", "0.5"},
                                        {"upgradeLockedBalance", "abc"}, {"balanceLots", JSON::array({lot(5, 2)})}});
        QTest::newRow("empty, no error") << JSON::object() << QString() << std::optional<QString>()
                                         << QStringList{"—", "—", "—", "", "未选择空间", "刷新积分"};
        QTest::newRow("numbers and a non-number") << full << QStringLiteral("制作组")
                                                  << std::optional<QString>()
                                                  << QStringList{"100", "0.5", "—", "", "制作组", "刷新积分"};
        QTest::newRow("numbers as numbers") << JSON::object({{"availableBalance", 12.5}, {"frozenBalance", 3}})
                                            << QStringLiteral("制作组") << std::optional<QString>()
                                            << QStringList{"12.5", "3", "—", "", "制作组", "刷新积分"};
        // Although `full` has 100 points available, the amount becomes a dash and refresh is
        // renamed to a retry. The "0.5" and the dash after it are not compared in this row, as the
        // details are hidden then.
        QTest::newRow("error hides the amount") << full << QString() << std::optional<QString>(QStringLiteral("请先选择工作空间查看积分"))
                                                << QStringList{"—", "0.5", "—", "请先选择工作空间查看积分", "未选择空间", "重试积分"};
    }

    void balances()
    {
        QFETCH(JSON, points);
        QFETCH(QString, space);
        QFETCH(std::optional<QString>, error);
        QFETCH(QStringList, shown);
        int refreshed = 0;
        PointsCard card([&refreshed] { ++refreshed; });
        card.setInputs({points, space, error, false});
        QCOMPARE(card.amount()->amount(), shown[0]);
        if (!error) {
            QCOMPARE(card.frozenText(), shown[1]);
            QCOMPARE(card.lockedText(), shown[2]);
        }
        QCOMPARE(card.errorText(), shown[3]);
        // isHidden() rather than isVisible(): the card itself is not shown in this test, so
        // isVisible() would be false for its children in both cases.
        QCOMPARE(card.findChild<QWidget *>(QStringLiteral("pointsDetails"))->isHidden(), error.has_value());
        QCOMPARE(card.spaceText(), shown[4]);
        QToolButton *refresh = card.refreshButton();
        QCOMPARE(refresh->accessibleName(), shown[5]);
        QCOMPARE(refresh->toolTip(), shown[5]);
        // The same callback serves refresh and retry, and one click must call it exactly once.
        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(refreshed, 1);
    }

    // While loading, the button gives way to the spinner, and it must come back afterwards or the
    // user could not refresh again.
    void loadingSwapsRefreshForSpinner()
    {
        PointsCard card({});
        const JSON points = JSON::object({{"availableBalance", "8"}});
        card.setInputs({points, QString(), std::nullopt, true});
        QVERIFY(card.spinning());
        QVERIFY(card.refreshButton()->isHidden());
        // The balances keep showing what they were given.
        QCOMPARE(card.amount()->amount(), QStringLiteral("8"));
        card.setInputs({points, QString(), std::nullopt, false});
        QVERIFY(!card.spinning());
        QVERIFY(!card.refreshButton()->isHidden());
    }

    void amountSize_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("base");
        QTest::newRow("dash") << QStringLiteral("—") << 44;
        QTest::newRow("10 characters") << QStringLiteral("1234567.89") << 44;
        // The step lies between 10 and 11 characters, the decimal point included: "1234567.89"
        // still gets 44, one digit more gives 32.
        QTest::newRow("11 characters") << QStringLiteral("12345678.91") << 32;
        QTest::newRow("long") << QStringLiteral("123456789012345") << 32;
    }

    void amountSize()
    {
        QFETCH(QString, amount);
        QFETCH(int, base);
        QCOMPARE(PointsAmountLabel::basePixelSize(amount), base);
        PointsAmountLabel label;
        label.setAmount(amount);
        // Room enough: the full size; no room: never below half of it.
        QCOMPARE(label.fittedPixelSize(2000), base);
        // Half of the base size, rounded up, is the floor: 22 for 44 and 16 for 32, even when 10
        // px cannot hold the text.
        QCOMPARE(label.fittedPixelSize(10), (base + 1) / 2);
        // Three quarters of the width the label asks for is too little for the full size, so the
        // result has to lie between the floor and the base. The single dash is left out of this
        // check.
        const int tight = label.sizeHint().width() * 3 / 4;
        if (amount.size() > 1) {
            const int fitted = label.fittedPixelSize(tight);
            QVERIFY2(fitted < base && fitted >= base / 2, qPrintable(QString::number(fitted)));
        }
    }
};

MIRAVEL_TEST_MAIN(TestPointsCard, QApplication)
#include "tst_PointsCard.moc"
