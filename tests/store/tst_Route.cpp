/*
 * Checks that screens convert to and from their text form, and that routes behave as values: equal
 * by every field, usable as hash keys and unchanged by a trip through QVariant. One test takes
 * accepted and rejected spellings from a table, another walks the enum itself. The tests share no
 * state, so their order does not matter.
 */
#include "support/TestEnvironment.h"

#include "store/AppTab.h"
#include "store/Route.h"

#include <QHash>
#include <QSet>
#include <QTest>

class TestRoute final : public QObject {
    Q_OBJECT

private slots:
    void rawValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("screen"); // -1: no case
        QTest::newRow("home") << "home" << int(Screen::home);
        QTest::newRow("storyboard") << "storyboard" << int(Screen::storyboard);
        QTest::newRow("player") << "player" << int(Screen::player);
        QTest::newRow("global") << "global" << int(Screen::global);
        QTest::newRow("capitalised") << "Storyboard" << -1;
        QTest::newRow("plural") << "storyboards" << -1;
        QTest::newRow("blank around") << " home" << -1;
        QTest::newRow("empty") << "" << -1;
    }

    // The table's -1 stands for an empty optional, so accepted and rejected texts share one
    // comparison; only an accepted text is converted back.
    void rawValues()
    {
        QFETCH(QString, text);
        QFETCH(int, screen);
        const std::optional<Screen> parsed = screenFromRawValue(text);
        QCOMPARE(parsed ? int(*parsed) : -1, screen);
        if (parsed)
            QCOMPARE(rawValue(*parsed), text);
    }

    void everyScreenRoundTrips()
    {
        QSet<QString> seen;
        // Walks the enum by number, so the screens from home to player must stay contiguous; the
        // count of 14 below fails when one is added or removed in between.
        for (int i = int(Screen::home); i <= int(Screen::player); ++i) {
            const QString text = rawValue(Screen(i));
            QVERIFY(!text.isEmpty());
            QVERIFY(!seen.contains(text));
            seen.insert(text);
            QCOMPARE(screenFromRawValue(text), std::optional<Screen>(Screen(i)));
            QCOMPARE(qHash(Screen(i), 7), qHash(text, 7));
        }
        QCOMPARE(seen.size(), 14);
    }

    void routesCompareByEveryField()
    {
        const Route first{Screen::storyboard, "p1", "e1", "s1"};
        QCOMPARE(first, (Route{Screen::storyboard, "p1", "e1", "s1"}));
        QCOMPARE(qHash(first, 3), qHash(Route{Screen::storyboard, "p1", "e1", "s1"}, 3));
        QVERIFY(first != (Route{Screen::storyboard, "p1", "e1", "s2"}));
        QVERIFY((Route{Screen::project, "p1"}) != (Route{Screen::global, "p1"}));
        // The same "e1" sits in the third field on one side and the fourth on the other, so
        // position has to count.
        QVERIFY((Route{Screen::episode, "p1", "e1"}) != (Route{Screen::episode, "p1", "", "e1"}));

        QHash<Route, int> pages;
        pages.insert(first, 1);
        pages.insert(Route{Screen::storyboard, "p1", "e1", "s2"}, 2);
        // An equal key replaces the stored value, which leaves two entries and 3 under first.
        pages.insert(Route{Screen::storyboard, "p1", "e1", "s1"}, 3);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.value(first), 3);
        QCOMPARE(Route{}, (Route{Screen::home, "", "", ""}));
    }

    void routesTravelAsVariants()
    {
        const QList<Route> path{{Screen::project, "p1"}, {Screen::episode, "p1", "e1"}};
        const QVariant value = QVariant::fromValue(path);
        QCOMPARE(value.value<QList<Route>>(), path);
        QCOMPARE(QVariant::fromValue(AppTab::assets).value<AppTab>(), AppTab::assets);
    }
};

MIRAVEL_TEST_MAIN(TestRoute, QCoreApplication)
#include "tst_Route.moc"
