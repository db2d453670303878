/*
 * Checks the wording that depends on the platform by passing each platform as an argument, so one
 * run covers macOS, Linux and Windows whatever machine it runs on. The first table pins four exact
 * strings per platform; the second looks into the subscription terms line by line and ties the
 * mention of a store to hasPlatformStore(). Each test reads its row by column name, and no state
 * passes from one row to the next.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/media/PlatformWords.h"

#include <QTest>

using PlatformWords::Platform;

// Lets a QVariant hold the enum, which is how a data row carries it from addColumn() to QFETCH.
Q_DECLARE_METATYPE(PlatformWords::Platform)

// Every text that names a part of the system, per platform: the desktop's own words, and no
// store account where the program has no store of the system to sell through.
class tst_PlatformWords final : public QObject {
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void storeWordsOnlyWhereThereIsAStore_data();
    void storeWordsOnlyWhereThereIsAStore();
};

void tst_PlatformWords::words_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("preferences");
    QTest::addColumn<QString>("submitHint");
    QTest::addColumn<QString>("reveal");
    QTest::addColumn<QString>("subscribed");
    // The comparison in words() is exact: "…" is one character here, so three dots would fail.
    QTest::newRow("macOS") << Platform::macOS << "偏好设置…" << "⌘↩ 提交" << "在访达中显示" << "已订阅 · 可在系统设置中管理";
    QTest::newRow("Linux") << Platform::linuxDesktop << "首选项…" << "Ctrl↩ 提交" << "在文件管理器中显示" << "已订阅";
    QTest::newRow("Windows") << Platform::windows << "首选项…" << "Ctrl↩ 提交" << "在文件管理器中显示" << "已订阅";
}

void tst_PlatformWords::words()
{
    QFETCH(Platform, platform);
    QFETCH(QString, preferences);
    QFETCH(QString, submitHint);
    QFETCH(QString, reveal);
    QFETCH(QString, subscribed);
    QCOMPARE(PlatformWords::preferencesCommand(platform), preferences);
    QCOMPARE(PlatformWords::submitShortcutHint(platform), submitHint);
    QCOMPARE(PlatformWords::revealInFileManager(platform), reveal);
    QCOMPARE(PlatformWords::subscribedNote(platform), subscribed);
}

void tst_PlatformWords::storeWordsOnlyWhereThereIsAStore_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<bool>("store");
    QTest::newRow("macOS") << Platform::macOS << true;
    QTest::newRow("Linux") << Platform::linuxDesktop << false;
    QTest::newRow("Windows") << Platform::windows << false;
}

void tst_PlatformWords::storeWordsOnlyWhereThereIsAStore()
{
    QFETCH(Platform, platform);
    QFETCH(bool, store);
    QCOMPARE(PlatformWords::hasPlatformStore(platform), store);
    const QString terms = PlatformWords::subscriptionTerms(platform);
    // split() keeps empty parts, so a blank line or a newline at the end would give an empty line,
    // which fails the bullet check below.
    const QStringList lines = terms.split(u'\n');
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(QStringLiteral("· ")), qPrintable(line));
    // Renewal and who credits the benefits hold wherever memberships exist.
    QVERIFY(terms.contains(QStringLiteral("自动续期订阅")));
    QVERIFY(terms.contains(QStringLiteral("24 小时内自动续费")));
    QVERIFY(terms.contains(QStringLiteral("以Miravel服务端发放为准")));
    // The store account is named, charged and managed only where there is a store.
    const QString shown = terms + PlatformWords::subscribedNote(platform);
    if (store) {
        QVERIFY(terms.contains(QStringLiteral("通过 Apple 账户扣款")));
        QVERIFY(terms.contains(QStringLiteral("「设置 → Apple 账户 → 订阅」")));
    }
    // Runs over the terms and the subscribed note joined, so a store word in either text fails,
    // and the word found becomes the message.
    for (const QString &storeWord : {QStringLiteral("Apple"), QStringLiteral("App Store"), QStringLiteral("应用商店"),
                                     QStringLiteral("账户"), QStringLiteral("系统设置")}) {
        if (!store)
            QVERIFY2(!shown.contains(storeWord), qPrintable(storeWord));
    }
    // The store adds exactly one line to the terms.
    QCOMPARE(lines.size(), store ? 4 : 3);
}

// A core application is enough, since the tests compare strings and make no widgets.
MIRAVEL_TEST_MAIN(tst_PlatformWords, QCoreApplication)
#include "tst_PlatformWords.moc"
