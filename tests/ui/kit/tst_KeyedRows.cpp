/*
 * Checks that KeyedRows turns successive lists of JSON items into row widgets in a box layout
 * while reusing the widget of an item whose id it already holds. The tests follow one pattern:
 * apply a first list, remember its widgets or reset a counter, apply a second list, then compare
 * the widgets, their order and the work done. Small fixtures count the rows made, the updates, the
 * rows taken out of the layout and the layout passes. Rows that leave are deleted later, so tests
 * that depend on their being gone send the deferred deletions themselves.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/page/KeyedRows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

namespace {

JSON item(const QString &id, const QString &title)
{
    return JSON::object({{"id", id}, {"title", title}});
}

// A list whose rows are labels showing their item's title; row widgets are counted as made.
struct List {
    QWidget host;
    // Passing the host installs the layout on it, so the host owns the layout and neither needs
    // deleting here.
    QVBoxLayout *layout = new QVBoxLayout(&host);
    int made = 0;
    // Declared last because its initializer uses the layout and its callbacks use the host and the
    // counter. It is therefore also destroyed first, while those still exist.
    KeyedRows rows{layout, {}, [this](const JSON &) { ++made; return new QLabel(&host); },
                   [](QWidget *row, const JSON &value) { static_cast<QLabel *>(row)->setText(value.text(u"title")); }};

    List() { layout->addStretch(1); } // the rows go before it

    // Reads the titles from the layout rather than from KeyedRows, so a row that is missing or
    // misplaced on screen is noticed. The stretch has no widget, which makes the cast yield null
    // and skips it.
    QStringList shown() const
    {
        QStringList titles;
        for (int index = 0; index < layout->count(); ++index)
            if (auto *label = qobject_cast<QLabel *>(layout->itemAt(index)->widget()))
                titles.append(label->text());
        return titles;
    }
};

// A column that counts the rows taken out of it: every move of a row takes it out first.
class CountingLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    // Removing a widget from a layout also passes through this virtual call, so a row that leaves
    // for good counts just like one that is put back elsewhere.
    QLayoutItem *takeAt(int index) override
    {
        ++taken;
        return QVBoxLayout::takeAt(index);
    }
    int taken = 0;
};

// A column that counts how often it lays its rows out.
class LayoutCounting final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    // Qt calls this for each pass that places the rows, so the counter grows by one per pass
    // however many rows there are.
    void setGeometry(const QRect &rect) override
    {
        ++laidOut;
        QVBoxLayout::setGeometry(rect);
    }
    int laidOut = 0;
};

// Makes one item per character, used as both id and title: "abc" gives three items with the ids a,
// b and c. Titles joined together can then be compared directly with the input string.
QList<JSON> items(const QString &ids)
{
    QList<JSON> list;
    for (const QChar id : ids)
        list.append(item(id, id));
    return list;
}

// Rows of labels that log each update by the item's title.
struct LoggedRows {
    explicit LoggedRows(KeyedRows::Updates updates = KeyedRows::Updates::changedItems)
        : rows(
              layout, {}, [this](const JSON &) { return new QLabel(&host); },
              [this](QWidget *row, const JSON &value) {
                  // Logged on each call, so the tests see which rows were updated and also in what
                  // order.
                  log.append(value.text(u"title"));
                  static_cast<QLabel *>(row)->setText(value.text(u"title"));
              },
              0, updates)
    {
    }
    QWidget host;
    QVBoxLayout *layout = new QVBoxLayout(&host);
    QStringList log;
    // Must stay the last member: members are built in declaration order, and the rows need the
    // layout, while their callbacks write to the host and the log.
    KeyedRows rows;
};

} // namespace

class KeyedRowsTest final : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheList_data()
    {
        QTest::addColumn<QList<JSON>>("second");
        QTest::addColumn<QStringList>("titles");
        // Counts the widgets made over both lists, so the three rows of the first list are
        // included: 4 means that the second list needed one new row.
        QTest::addColumn<int>("made");
        // The number of first-list widgets still in use after the second list.
        QTest::addColumn<int>("kept");

        const QList<JSON> first{item("1", "a"), item("2", "b"), item("3", "c")};
        QTest::newRow("same ids, new texts") << QList<JSON>{item("1", "a2"), item("2", "b2"), item("3", "c2")}
                                             << QStringList{"a2", "b2", "c2"} << 3 << 3;
        QTest::newRow("reordered") << QList<JSON>{item("3", "c"), item("1", "a"), item("2", "b")}
                                   << QStringList{"c", "a", "b"} << 3 << 3;
        QTest::newRow("one removed, one added") << QList<JSON>{item("1", "a"), item("4", "d"), item("3", "c")}
                                                << QStringList{"a", "d", "c"} << 4 << 2;
        // Nothing is made for an empty list, so the total stays at 3 and no old row survives.
        QTest::newRow("emptied") << QList<JSON>{} << QStringList{} << 3 << 0;
        // The first item with id 1 takes the existing row and the second gets a new one, which
        // gives 3 + 1 = 4 made. Rows 1 and 2 survive and row 3 leaves, so 2 are kept.
        QTest::newRow("repeated id gets its own row")
            << QList<JSON>{item("1", "a"), item("1", "a again"), item("2", "b")} << QStringList{"a", "a again", "b"}
            << 4 << 2;
        // The id is the number 2 here and the text "2" in the first list. Both must lead to the
        // same key, or a fourth row would be made.
        QTest::newRow("numeric id matches its text") << QList<JSON>{JSON::object({{"id", 2}, {"title", "b2"}})}
                                                     << QStringList{"b2"} << 3 << 1;
    }

    void rowsFollowTheList()
    {
        QFETCH(QList<JSON>, second);
        QFETCH(QStringList, titles);
        QFETCH(int, made);
        QFETCH(int, kept);

        List list;
        list.rows.apply({item("1", "a"), item("2", "b"), item("3", "c")});
        // Guarded pointers serve two checks: whether a row of the second list is an old widget,
        // and later whether an old widget has been deleted.
        QList<QPointer<QWidget>> before;
        for (QWidget *row : list.rows.rows())
            before.append(row);

        list.rows.apply(second);
        QCOMPARE(list.shown(), titles);
        QCOMPARE(list.made, made);
        QCOMPARE(list.rows.count(), int(second.size()));
        int survivors = 0;
        for (QWidget *row : list.rows.rows())
            survivors += before.contains(row) ? 1 : 0;
        QCOMPARE(survivors, kept);
        // Rows that left are deleted once the event loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Equality proves both directions: the rows that left are really deleted, and those still
        // shown are not.
        int alive = 0;
        for (const QPointer<QWidget> &row : before)
            alive += row ? 1 : 0;
        QCOMPARE(alive, kept);
        // The stretch after the rows stays last.
        QVERIFY(list.layout->itemAt(list.layout->count() - 1)->spacerItem());
    }

    // A kept row is updated only when its item changed, unless its row also shows state from
    // outside the item; a new row is always updated.
    void rowsUpdateWhenTheirItemChanged_data()
    {
        QTest::addColumn<QList<JSON>>("second");
        QTest::addColumn<bool>("everyRow");
        QTest::addColumn<QStringList>("updated");

        const QList<JSON> first{item("1", "a"), item("2", "b"), item("3", "c")};
        QTest::newRow("the same list") << first << false << QStringList{};
        QTest::newRow("the same list, rows showing more") << first << true << QStringList{"a", "b", "c"};
        QTest::newRow("equal items read again") << QList<JSON>{item("1", "a"), item("2", "b"), item("3", "c")}
                                                << false << QStringList{};
        QTest::newRow("one item changed") << QList<JSON>{item("1", "a"), item("2", "b2"), item("3", "c")} << false
                                          << QStringList{"b2"};
        // The three old rows move down one place but their items are equal, so only the new row is
        // updated.
        QTest::newRow("an older item arrives") << QList<JSON>{item("0", "z")} + first << false << QStringList{"z"};
        QTest::newRow("an older item arrives, rows showing more")
            << QList<JSON>{item("0", "z")} + first << true << QStringList{"z", "a", "b", "c"};
        QTest::newRow("reordered") << QList<JSON>{item("3", "c"), item("1", "a"), item("2", "b")} << false
                                   << QStringList{};
        QTest::newRow("reordered, one changed") << QList<JSON>{item("3", "c2"), item("1", "a"), item("2", "b")}
                                                << false << QStringList{"c2"};
        // Without an id the item cannot find the row of id 2, although its title is the same. The
        // old row leaves and a new one is filled, hence the single "b" in the log.
        QTest::newRow("an item losing its id gets a new row")
            << QList<JSON>{item("1", "a"), JSON::object({{"title", "b"}}), item("3", "c")} << false
            << QStringList{"b"};
    }

    void rowsUpdateWhenTheirItemChanged()
    {
        QFETCH(QList<JSON>, second);
        QFETCH(bool, everyRow);
        QFETCH(QStringList, updated);

        LoggedRows fixture(everyRow ? KeyedRows::Updates::everyRow : KeyedRows::Updates::changedItems);
        QStringList &log = fixture.log;
        KeyedRows &rows = fixture.rows;
        rows.apply({item("1", "a"), item("2", "b"), item("3", "c")});
        // On the first list each row is new and is filled in list order. The log is then cleared
        // so that it holds only what the second list causes.
        QCOMPARE(log, (QStringList{"a", "b", "c"}));
        log.clear();

        rows.apply(second);
        QCOMPARE(log, updated);
        QStringList shown;
        // The log shows which rows were updated; the texts show that rows skipped by the update
        // still display the right titles.
        for (QWidget *row : rows.rows())
            shown.append(static_cast<QLabel *>(row)->text());
        QStringList titles;
        for (const JSON &value : second)
            titles.append(value.text(u"title"));
        QCOMPARE(shown, titles);
    }

    // Only rows out of place move: the least number of rows is taken out and put back.
    void onlyMovedRowsMove_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Old rows that leave, plus those that cannot stay in a longest sequence already in the
        // right order. Arriving rows are only inserted and add nothing.
        QTest::addColumn<int>("taken");

        QTest::newRow("unchanged") << "abcdef" << "abcdef" << 0;
        QTest::newRow("older rows arrive on top") << "abcdef" << "xyabcdef" << 0;
        QTest::newRow("newer rows arrive below") << "abcdef" << "abcdefxy" << 0;
        QTest::newRow("the first goes last") << "abcdef" << "bcdefa" << 1;
        QTest::newRow("the last goes first") << "abcdef" << "fabcde" << 1;
        QTest::newRow("two swap") << "abcdef" << "abdcef" << 1;
        QTest::newRow("two leave") << "abcdef" << "acdf" << 2;
        // Any two of the six rows are now in the opposite order, so just one can stay and the
        // other five are taken out.
        QTest::newRow("reversed") << "abcdef" << "fedcba" << 5;
        // a leaves and f moves ahead of d, which makes two. b, c, d and e stay in place, and x is
        // only inserted.
        QTest::newRow("one leaves, one moves, one arrives") << "abcdef" << "xbcfde" << 2;
    }

    void onlyMovedRowsMove()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, taken);

        QWidget host;
        auto *layout = new CountingLayout(&host);
        layout->addWidget(new QLabel(QStringLiteral("header"), &host));
        // The final argument, 1, is the layout index of the first row, since the header holds
        // index 0.
        KeyedRows rows(layout, {}, [&host](const JSON &) { return new QLabel(&host); },
                       [](QWidget *row, const JSON &value) { static_cast<QLabel *>(row)->setText(value.text(u"title")); },
                       1);
        layout->addStretch(1);
        // A child created after its parent is shown starts hidden. Showing the host before the
        // lists are applied lets the test check that rows are visible as soon as apply returns.
        host.show();
        rows.apply(items(first));
        QHash<QString, QWidget *> made;
        for (const QChar id : first)
            made.insert(id, rows.row(id));
        // Building the first list must not count; only the second apply is measured.
        layout->taken = 0;

        rows.apply(items(second));
        QCOMPARE(layout->taken, taken);
        QStringList shown;
        // Runs between the header and the stretch, so a row that should have left the layout would
        // turn up in the joined text.
        for (int index = 1; index < layout->count() - 1; ++index)
            shown.append(static_cast<QLabel *>(layout->itemAt(index)->widget())->text());
        QCOMPARE(shown.join(QString()), second);
        for (const QChar id : second) {
            if (made.contains(id))
                QCOMPARE(rows.row(id), made.value(id));
            QVERIFY(rows.row(id)->isVisible());
        }
        QCOMPARE(static_cast<QLabel *>(layout->itemAt(0)->widget())->text(), QStringLiteral("header"));
        QVERIFY(layout->itemAt(layout->count() - 1)->spacerItem());
    }

    // Rows matching at either end of the list stay as they are, without a search; the middle is
    // keyed as in the whole list, so a repeat of an id held at the ends still gets its own row.
    void rowsAtTheEnds_data()
    {
        QTest::addColumn<QList<JSON>>("first");
        QTest::addColumn<QList<JSON>>("second");
        QTest::addColumn<QString>("deleted"); // ids whose rows are deleted from outside first
        QTest::addColumn<QList<int>>("from"); // per row: the first list's row it keeps, -1 for new
        // Titles passed to the update callback during the second apply, in list order.
        QTest::addColumn<QStringList>("updated");

        const QList<JSON> first = items(QStringLiteral("abcdef"));
        QTest::newRow("older rows on top") << first << items(QStringLiteral("xyabcdef")) << QString()
                                           << QList<int>{-1, -1, 0, 1, 2, 3, 4, 5} << QStringList{"x", "y"};
        QTest::newRow("newer rows below") << first << items(QStringLiteral("abcdefxy")) << QString()
                                          << QList<int>{0, 1, 2, 3, 4, 5, -1, -1} << QStringList{"x", "y"};
        QTest::newRow("the middle replaced") << first << items(QStringLiteral("abxyef")) << QString()
                                             << QList<int>{0, 1, -1, -1, 4, 5} << QStringList{"x", "y"};
        // c and d change places, so the new list shows old row 3 before old row 2. Their items are
        // equal, so nothing is updated.
        QTest::newRow("the middle reordered") << first << items(QStringLiteral("abdcef")) << QString()
                                              << QList<int>{0, 1, 3, 2, 4, 5} << QStringList{};
        QTest::newRow("the middle removed") << first << items(QStringLiteral("abef")) << QString() << QList<int>{0, 1, 4, 5}
                                            << QStringList{};
        QTest::newRow("changed items at the ends") << first
            << QList<JSON>{item("x", "x"), item("a", "a2")} + items(QStringLiteral("bcde")) + QList<JSON>{item("f", "f2")}
            << QString() << QList<int>{-1, 0, 1, 2, 3, 4, 5} << QStringList{"x", "a2", "f2"};
        QTest::newRow("the middle repeats an id on top") << first << items(QStringLiteral("abcaef")) << QString()
                                                         << QList<int>{0, 1, 2, -1, 4, 5} << QStringList{"a"};
        // The last f lines up with the old last row, yet the earlier f comes first in the list and
        // must take old row 5. The last f gets a new row and is the only one updated.
        QTest::newRow("the middle repeats an id below") << first << items(QStringLiteral("abcfef")) << QString()
                                                        << QList<int>{0, 1, 2, 5, 4, -1} << QStringList{"f"};
        // The item b is unchanged, but its widget no longer exists, so a new row has to be made
        // and filled for it.
        QTest::newRow("a row on top deleted from outside") << first << items(QStringLiteral("abcdefx")) << QStringLiteral("b")
                                                           << QList<int>{0, -1, 2, 3, 4, 5, -1} << QStringList{"b", "x"};
        QTest::newRow("a row below deleted from outside") << first << items(QStringLiteral("xabcdef")) << QStringLiteral("e")
                                                          << QList<int>{-1, 0, 1, 2, 3, -1, 5} << QStringList{"x", "e"};
        // The last item shows the title f but has no id, so it cannot take over the row keyed by
        // the id f.
        QTest::newRow("an item without an id below") << first
            << items(QStringLiteral("xabcde")) + QList<JSON>{JSON::object({{"title", "f"}})} << QString()
            << QList<int>{-1, 0, 1, 2, 3, 4, -1} << QStringList{"x", "f"};
        QTest::newRow("a changed item on top, newer rows below")
            << first << QList<JSON>{item("a", "a2")} + items(QStringLiteral("bcdefx")) << QString()
            << QList<int>{0, 1, 2, 3, 4, 5, -1} << QStringList{"a2", "x"};
        // Keyed by its position, an item without an id is another row once older rows arrive.
        const QList<JSON> lastWithoutId = items(QStringLiteral("abcde")) + QList<JSON>{JSON::object({{"title", "f"}})};
        // The item without an id sits at position 5 in the first list and at 6 in the second, so
        // its key differs and it gets a new row.
        QTest::newRow("the last without an id, older rows on top")
            << lastWithoutId << items(QStringLiteral("x")) + lastWithoutId << QString()
            << QList<int>{-1, 0, 1, 2, 3, 4, -1} << QStringList{"x", "f"};
        // Here the item without an id is at position 0 in both lists, so it keeps its row and only
        // the changed title is updated.
        QTest::newRow("the first without an id, newer rows below")
            << QList<JSON>{JSON::object({{"title", "a"}})} + items(QStringLiteral("bcdef"))
            << QList<JSON>{JSON::object({{"title", "a2"}})} + items(QStringLiteral("bcdefx")) << QString()
            << QList<int>{0, 1, 2, 3, 4, 5, -1} << QStringList{"a2", "x"};
    }

    void rowsAtTheEnds()
    {
        QFETCH(QList<JSON>, first);
        QFETCH(QList<JSON>, second);
        QFETCH(QString, deleted);
        QFETCH(QList<int>, from);
        QFETCH(QStringList, updated);

        LoggedRows fixture;
        QVBoxLayout *layout = fixture.layout;
        QStringList &log = fixture.log;
        KeyedRows &rows = fixture.rows;
        layout->addStretch(1);
        rows.apply(first);
        const QList<QWidget *> made = rows.rows();
        // Deleted at once rather than with deleteLater, so the next apply meets a row that is
        // already gone.
        for (const QChar id : deleted)
            delete rows.row(id);
        log.clear();

        rows.apply(second);
        QCOMPARE(log, updated);
        const QList<QWidget *> now = rows.rows();
        QCOMPARE(now.size(), from.size());
        QStringList titles;
        for (qsizetype at = 0; at < now.size(); ++at) {
            QVERIFY(now.at(at));
            // There is no header in this fixture, so the row at position n must also be the layout
            // item at index n.
            QCOMPARE(layout->itemAt(int(at))->widget(), now.at(at));
            titles.append(static_cast<QLabel *>(now.at(at))->text());
            if (from.at(at) >= 0)
                QCOMPARE(now.at(at), made.at(from.at(at)));
            else
                QVERIFY(!made.contains(now.at(at)));
        }
        QStringList expected;
        for (const JSON &value : second)
            expected.append(value.text(u"title"));
        QCOMPARE(titles, expected);
        // An id leads to the row of its first item.
        for (qsizetype at = second.size() - 1; at >= 0; --at) {
            // Items without an id are keyed by position and have no id to look up.
            if (!second.at(at).id().isEmpty()) {
                // Finds the first item with the same id; the search cannot fail, because the item
                // at this position matches itself. In "abcfef" the last f is at 5 but the first is
                // at 3, so the lookup must give row 3.
                const int firstOf = int(std::find_if(second.cbegin(), second.cend(), [&](const JSON &value) {
                                            return value.id() == second.at(at).id();
                                        }) - second.cbegin());
                QCOMPARE(rows.row(second.at(at).id()), now.at(firstOf));
            }
        }
        // An id that is no longer in the list must lead to no row. In "abef" that holds for c and
        // d.
        for (const QChar id : QStringLiteral("abcdef")) {
            if (std::none_of(second.cbegin(), second.cend(), [id](const JSON &value) { return value.id() == id; }))
                QCOMPARE(rows.row(id), nullptr);
        }
        QVERIFY(layout->itemAt(layout->count() - 1)->spacerItem());

        // The list read again is held as it is shown: nothing is made or updated.
        log.clear();
        rows.apply(second);
        QCOMPARE(log, QStringList{});
        // Comparing pointers shows that repeated ids and items without an id also keep their
        // widgets when the same list comes back.
        QCOMPARE(rows.rows(), now);
    }

    // Tab walks the rows in the list's order, between what comes before and after the list.
    void tabWalksTheRowsInOrder_data()
    {
        QTest::addColumn<QString>("second");

        QTest::newRow("older rows on top") << "xyabcdef";
        QTest::newRow("newer rows below") << "abcdefxy";
        QTest::newRow("new rows in the middle") << "abcxydef";
        QTest::newRow("the middle reordered") << "abedcf";
        QTest::newRow("the middle removed") << "abef";
        QTest::newRow("reversed") << "fedcba";
    }

    void tabWalksTheRowsInOrder()
    {
        QFETCH(QString, second);

        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *header = new QLineEdit(QStringLiteral("header"), &host);
        layout->addWidget(header);
        KeyedRows rows(layout, {}, [&host](const JSON &) { return new QLineEdit(&host); },
                       [](QWidget *row, const JSON &value) { static_cast<QLineEdit *>(row)->setText(value.text(u"title")); },
                       1);
        // New widgets join the end of the focus chain, so creation order alone would put the
        // footer ahead of the rows made below. The walk succeeds only if the rows are placed in
        // the chain by their list order.
        auto *footer = new QLineEdit(QStringLiteral("footer"), &host);
        layout->addWidget(footer);
        rows.apply(items(QStringLiteral("abcdef")));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        rows.apply(items(second));
        // Deletes the rows that left before the walk, so none of them can still be a stop in the
        // focus chain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // From the first row on, Tab reaches every row in order before anything else.
        const QList<QWidget *> shown = rows.rows();
        QString walked;
        QWidget *at = shown.first();
        // The focus chain is a ring. The limit ends the walk even if it holds nothing but rows,
        // since each step adds one character to the text.
        for (; shown.contains(at) && walked.size() < 100; at = at->nextInFocusChain())
            walked += static_cast<QLineEdit *>(at)->text();
        QCOMPARE(walked, second);
        // The walk must leave the rows at a widget outside the list, not at a leftover row.
        QVERIFY(at == header || at == footer || at == &host);
    }

    // Rows arriving in a shown list are laid out together: showing each would lay out the whole
    // list once per row, which grows with the square of a long list.
    void arrivingRowsAreLaidOutOnce()
    {
        QWidget host;
        auto *layout = new LayoutCounting(&host);
        KeyedRows rows(layout, {}, [&host](const JSON &) { return new QLabel(&host); },
                       [](QWidget *row, const JSON &value) { static_cast<QLabel *>(row)->setText(value.text(u"title")); });
        rows.apply(items(QStringLiteral("abcdef")));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Works off the layout request still pending from showing the window, so that it is not
        // counted against the next apply.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layout->laidOut = 0;

        rows.apply(items(QStringLiteral("uvwxyzabcdef")));
        // Six rows arrive, so a pass for each would give six. Zero is fine too, as the pass may
        // wait for the event loop.
        QVERIFY2(layout->laidOut <= 1, qPrintable(QString::number(layout->laidOut)));
        for (const QChar id : QStringLiteral("uvwxyz"))
            QVERIFY(rows.row(id)->isVisible());
        // Once the event loop lays the list out, every row has its place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A rectangle's bottom() is top + height - 1, so rows that touch still pass: one from 0
        // with height 20 ends at 19 and the next starts at 20.
        QVERIFY(rows.row(QStringLiteral("u"))->geometry().bottom() < rows.row(QStringLiteral("v"))->geometry().top());
        // Checks the seam between the last new row and the first kept one, where old rows had to
        // move down.
        QVERIFY(rows.row(QStringLiteral("z"))->geometry().bottom() < rows.row(QStringLiteral("a"))->geometry().top());
    }

    // A poll bringing the same rows back keeps what the user is doing in one of them.
    void aRowKeepsFocusAndStateAcrossUpdates()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // The update callback is left empty, so applying a list writes no text and the draft can
        // be lost only if the row itself is replaced.
        KeyedRows rows(layout, {}, [&host](const JSON &) { return new QLineEdit(&host); }, {});
        rows.apply({item("1", "a"), item("2", "b")});
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *edit = static_cast<QLineEdit *>(rows.row(QStringLiteral("2")));
        edit->setFocus();
        edit->setText(QStringLiteral("draft"));

        rows.apply({item("0", "new"), item("1", "a"), item("2", "b")});
        QCOMPARE(rows.row(QStringLiteral("2")), edit);
        QCOMPARE(edit->text(), QStringLiteral("draft"));
        QVERIFY(edit->hasFocus());
        // The new row and row 1 come before it, so the edited row moves from index 1 to 2 without
        // losing focus or text.
        QCOMPARE(layout->indexOf(edit), 2);
    }
};

// These are widget tests, so they need a QApplication. The include after this line brings in the
// meta-object code for the Q_OBJECT class defined in this source file.
MIRAVEL_TEST_MAIN(KeyedRowsTest, QApplication)
#include "tst_KeyedRows.moc"
