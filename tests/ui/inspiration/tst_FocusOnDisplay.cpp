// labels: display binary
// session bus: own
// The built binary, signed in against the loopback service, driven from outside as a keyboard user
// with a screen reader drives it: in a work's detail sheet, Return on "下载到本地" starts the
// download, which disables the button; the focus does not pass on to "用作参考", and a second
// Return does not hand the picture to the composer and close the sheet. A reload of the grid under a
// focused tile gives the focus back to that tile's work, never to the search field: the next Space
// types nothing there.
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>

using namespace SignedInBinary;

namespace {

const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
const QString title = QStringLiteral("雨夜长街");
const QString assetsPath = QStringLiteral("personal/assets/list");

void answer(FakeService &service)
{
    answerAccount(service);
    QList<JSON> assets;
    for (int i = 0; i < 3; ++i)
        assets << JSON::object({{"id", QString::number(i)}, {"type", "image"},
                                {"title", i == 0 ? title : QStringLiteral("作品%1").arg(i)},
                                {"fileUrl", service.url(QStringLiteral("/media/%1.png").arg(i))},
                                {"createdAt", "2024-05-01T10:00:00Z"}});
    service.on("GET", assetsPath,
               FakeReply::envelope(JSON::object({{"assets", JSON::list(assets)}, {"folders", JSON::array()},
                                                 {"pagination", JSON::object({{"total", 3}})}})));
    // The pictures, and so the download, never arrive: the button stays disabled while it runs.
    for (int i = 0; i < 3; ++i)
        service.on("GET", QStringLiteral("/media/%1.png").arg(i), FakeReply::held());
    // Whatever else a page asks for is there and empty.
    service.onAny([](const RecordedRequest &) { return FakeReply::envelope(list({})); });
}

} // namespace

class TestFocusOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_run.prepare(); }

    void init() { m_run.start(answer); }

    void cleanup() { m_run.finish(); }

    void downloadWithReturnKeepsTheFocusOffReuse()
    {
        const Reader &reader = *m_run.reader;
        const qint64 pid = m_run.process->processId();
        QVERIFY2(m_run.openArea(QStringLiteral("资产中心")), "the sidebar never showed");
        std::optional<Node> grid;
        QVERIFY2(within(30000, [&] {
                     grid = reader.find(m_run.app, {QStringLiteral("table")}, QStringLiteral("作品"));
                     return grid && !reader.children(*grid).isEmpty();
                 }),
                 "the asset grid never showed");
        reader.call(reader.children(*grid).first(), actionInterface, QStringLiteral("DoAction"), {0});
        QString sheet;
        QVERIFY2(within(30000, [&] { return !(sheet = windows(pid, QStringLiteral("^%1$").arg(title)).value(0)).isEmpty(); }),
                 "the detail sheet never opened");
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), sheet}));

        // Its controls, looked for within the sheet, found from "用作参考".
        std::optional<Node> reuse;
        QVERIFY2(within(30000, [&] {
                     return (reuse = reader.find(m_run.app, {QStringLiteral("push button")}, QStringLiteral("用作参考"))).has_value();
                 }),
                 "the sheet's buttons never came onto the accessibility bus");
        const Node dialog = reader.ancestor(*reuse, QStringLiteral("dialog"));
        QCOMPARE(reader.name(dialog), title);
        const auto button = [&](const QString &name) {
            return reader.findIn(dialog, [name](const QString &role, const QString &named) {
                return named == name && role.contains(u"button");
            });
        };
        const auto focused = [&](const QString &name) {
            const std::optional<Node> control = button(name);
            return control && reader.has(*control, Reader::focused);
        };
        // Tabs to "下载到本地" as a keyboard user does, unless the sheet opened there.
        for (int stops = 0; !focused(QStringLiteral("下载到本地")); ++stops) {
            QVERIFY2(stops < 20, "Tab never reached 下载到本地");
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            within(400, [&] { return focused(QStringLiteral("下载到本地")); });
        }

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(within(10000, [&] { return button(QStringLiteral("保存中…")).has_value(); }), "the download never started");
        QTest::qWait(500); // time for the focus to settle, and for a late move, were there one
        QVERIFY2(!focused(QStringLiteral("用作参考")), "the focus passed on to 用作参考");
        QVERIFY2(reader.has(dialog, Reader::focused), "the sheet does not hold the focus");

        // A second Return hands nothing over: the sheet stays, with the download still running.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTest::qWait(800);
        QVERIFY2(!windows(pid, QStringLiteral("^%1$").arg(title)).isEmpty(), "the second Return closed the sheet");
        QVERIFY(!focused(QStringLiteral("用作参考")));
        QVERIFY(button(QStringLiteral("保存中…")).has_value());
        QVERIFY(m_run.running());
    }

    void reloadUnderAFocusedTileKeepsSpaceOutOfTheSearch()
    {
        const Reader &reader = *m_run.reader;
        QVERIFY2(m_run.openArea(QStringLiteral("资产中心")), "the sidebar never showed");
        std::optional<Node> grid;
        QVERIFY2(within(30000, [&] {
                     grid = reader.find(m_run.app, {QStringLiteral("table")}, QStringLiteral("作品"));
                     return grid && reader.children(*grid).size() == 3;
                 }),
                 "the asset grid never showed");
        QString window;
        QVERIFY2(within(30000, [&] { return !(window = windows(m_run.process->processId(), QStringLiteral("^Miravel$")).value(0)).isEmpty(); }),
                 "the main window never showed");
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        // Tabs to the second work's tile, as a keyboard user does: its cell, or the control in it.
        const auto tileFocused = [&] {
            const QList<Node> cells = reader.children(*grid);
            if (cells.size() < 2)
                return false;
            QList<Node> nodes{cells.at(1)};
            nodes << reader.children(cells.at(1));
            return std::any_of(nodes.cbegin(), nodes.cend(), [&](const Node &node) { return reader.has(node, Reader::focused); });
        };
        for (int stops = 0; !tileFocused(); ++stops) {
            QVERIFY2(stops < 60, "Tab never reached the second work");
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
            within(400, tileFocused);
        }
        // 刷新资产 pressed as a reader presses it: the focus stays on the tile while the grid reloads.
        const qsizetype reads = m_run.service->requestsTo(assetsPath).size();
        const std::optional<Node> refresh = reader.find(m_run.app, {}, QStringLiteral("刷新资产"));
        QVERIFY(refresh);
        reader.call(*refresh, actionInterface, QStringLiteral("DoAction"), {0});
        QVERIFY2(within(20000, [&] { return m_run.service->requestsTo(assetsPath).size() > reads; }), "the grid never reloaded");
        QVERIFY2(within(20000, [&] { return reader.children(*grid).size() == 3 && tileFocused(); }),
                 "the focus did not come back to the work's tile");

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        const std::optional<Node> search = reader.find(m_run.app, {}, QStringLiteral("搜索作品"));
        QVERIFY(search);
        QTest::qWait(800); // time for a typed space to reach the field and its search, were there one
        QCOMPARE(reader.property(*search, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("CharacterCount")).toInt(), 0);
        for (const RecordedRequest &request : m_run.service->requestsTo(assetsPath))
            QVERIFY2(!request.query.contains(u"keyword"), qPrintable(request.query));
        QVERIFY(m_run.running());
    }

private:
    Run m_run;
};

MIRAVEL_TEST_MAIN(TestFocusOnDisplay, QCoreApplication)

#include "tst_FocusOnDisplay.moc"
