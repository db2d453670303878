/*
 * Runs the storyboardBar rule over a table of cases: page data, an optional task receipt and a few
 * flags go in, and the bar's title and visible controls come out. bar_data fills the table with
 * the JSON builders of the anonymous namespace, and Qt Test then calls bar once per row. bar folds
 * the flags of the result into a short string of letters, so a single comparison also catches a
 * control that shows when it must not.
 */
#include "core/rules/StoryboardBar.h"

#include "support/TestEnvironment.h"

#include <QTest>

#include <optional>

// Qt Test keeps table cells through the meta-type system; this lets an optional be such a cell.
Q_DECLARE_METATYPE(std::optional<JSON>)

class TestStoryboardBar final : public QObject {
    Q_OBJECT

private slots:
    void bar_data();
    void bar();
};

namespace {

// One entry is enough for models to count as present; the M row leaves the key out instead.
const JSON models = JSON::object({{"list", JSON::array({JSON::object({{"id", "m1"}})})}});

// The data holds no storyboard id of its own; bar() passes "s3" beside it.
JSON storyboard(const QList<JSON> &versions, bool withModels = true)
{
    JSON data = JSON::object({{"index", "3"}, {"versions", JSON::list(versions)}});
    if (withModels)
        data.set(QStringLiteral("models"), models);
    return data;
}

// The taskId key is written even when no id is given, and the pending row below shows that this
// counts as having no task.
JSON version(const QString &type, const QString &status, const QString &taskId = {})
{
    return JSON::object({{"id", "v1"}, {"type", type}, {"status", status}, {"taskId", taskId}});
}

std::optional<JSON> task(const QString &status)
{
    return JSON::object({{"label", "分镜视频生成"}, {"status", status}});
}

// Differs from task() in the label alone, so the rows using it show that the label decides whether
// a receipt concerns the video.
std::optional<JSON> reference(const QString &status)
{
    return JSON::object({{"label", "参考素材提取"}, {"status", status}});
}

// The optional must hold a value, since it is dereferenced without a check.
std::optional<JSON> settled(std::optional<JSON> receipt)
{
    receipt->set(QStringLiteral("settled"), true);
    return receipt;
}

} // namespace

void TestStoryboardBar::bar_data()
{
    QTest::addColumn<JSON>("data");
    QTest::addColumn<std::optional<JSON>>("task");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("last"); // where the last search for a next storyboard ended
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown"); // G: generate enabled, N: next, n: next disabled, L: last note, M: no models

    // A typed empty optional, because a bare std::nullopt would not match the column's type.
    const std::optional<JSON> none;
    QTest::newRow("no versions") << storyboard({}) << none << true << false << "" << "生成分镜视频" << "G";
    QTest::newRow("a version") << storyboard({version("video", "failed")}) << none << true << false << ""
                               << "生成新版本" << "G";
    // While work runs, generation is off but moving on to the next storyboard stays possible.
    QTest::newRow("a version pending with a task runs")
        << storyboard({version("video", "pending", "t1")}) << none << true << false << "" << "视频生成中" << "N";
    QTest::newRow("a version processing runs")
        << storyboard({version("video", "processing")}) << none << true << false << "" << "视频生成中" << "N";
    QTest::newRow("a version pending without a task does not run")
        << storyboard({version("image", "pending")}) << none << true << false << "" << "生成新版本" << "G";
    QTest::newRow("a task being submitted: running, but no next storyboard")
        << storyboard({}) << task("submitting") << true << false << "" << "视频生成中" << "";
    QTest::newRow("a pending task") << storyboard({}) << task("pending") << true << false << "" << "视频生成中" << "N";
    QTest::newRow("a completed task") << storyboard({}) << task("completed") << true << false << "" << "生成分镜视频"
                                      << "GN";
    QTest::newRow("an unconfirmed task is no work and holds generation back")
        << storyboard({}) << task("unknown") << true << false << "" << "生成分镜视频" << "";
    QTest::newRow("a settled unconfirmed task lets generation go")
        << storyboard({}) << settled(task("unknown")) << true << false << "" << "生成分镜视频" << "G";
    // The automatic reference extraction shares the page's receipts; its task says nothing of a video.
    QTest::newRow("an unconfirmed reference extraction holds no generation back")
        << storyboard({}) << reference("unknown") << true << false << "" << "生成分镜视频" << "G";
    QTest::newRow("a reference extraction being submitted is no generation")
        << storyboard({}) << reference("submitting") << true << false << "" << "生成分镜视频" << "G";
    QTest::newRow("a completed video") << storyboard({version("video", "completed")}) << none << true << false << ""
                                       << "生成新版本" << "GN";
    QTest::newRow("a completed picture is no video work")
        << storyboard({version("image", "completed")}) << none << true << false << "" << "生成新版本" << "G";
    // "s3" is the id bar() passes as the current one, so the note L takes the place of N; with
    // "s9" in the next row N stays.
    QTest::newRow("the episode's last storyboard") << storyboard({version("video", "completed")}) << none << true
                                                   << false << "s3" << "生成新版本" << "GL";
    QTest::newRow("another storyboard was the last") << storyboard({version("video", "completed")}) << none << true
                                                     << false << "s9" << "生成新版本" << "GN";
    // Busy keeps the next control in view but disabled, and turns generation off.
    QTest::newRow("busy") << storyboard({version("video", "completed")}) << none << true << true << "" << "生成新版本"
                          << "n";
    // Before the load no control shows, yet the title is still worked out from the versions.
    QTest::newRow("not loaded") << storyboard({version("video", "completed")}) << none << false << false << ""
                                << "生成新版本" << "";
    QTest::newRow("no models") << storyboard({}, false) << none << true << false << "" << "生成分镜视频" << "M";
    QTest::newRow("no models before the load") << storyboard({}, false) << none << false << false << ""
                                               << "生成分镜视频" << "";
}

void TestStoryboardBar::bar()
{
    QFETCH(JSON, data);
    QFETCH(std::optional<JSON>, task);
    QFETCH(bool, loaded);
    QFETCH(bool, busy);
    QFETCH(QString, last);
    QFETCH(QString, title);
    QFETCH(QString, shown);

    const StoryboardBar bar = storyboardBar(data, task, loaded, busy, last, QStringLiteral("s3"));
    // A failing QCOMPARE leaves the function, so a row with a wrong title never reaches the check
    // of its letters.
    QCOMPARE(bar.title, title);
    // Letters are added in the fixed order G, N or n, L, M, and a row must spell them that way.
    // nextEnabled is read just when nextShown is set.
    QString actual;
    if (bar.generateEnabled)
        actual += u'G';
    if (bar.nextShown)
        actual += bar.nextEnabled ? u'N' : u'n';
    if (bar.lastShown)
        actual += u'L';
    if (bar.noModelsShown)
        actual += u'M';
    QCOMPARE(actual, shown);
}

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
MIRAVEL_TEST_MAIN(TestStoryboardBar, QCoreApplication)
#include "tst_StoryboardBar.moc"
