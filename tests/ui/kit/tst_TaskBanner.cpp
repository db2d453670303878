/*
 * Checks how TaskBanner and MaterialProductionBadge present a task given as JSON: its title,
 * detail sentence, tone, progress bar and submission time. Data tables pair a task made by task()
 * with the expected outcome, and the tests look up the inner widgets by object name through
 * child(). The widgets are shown before visibility is checked, because a child of a hidden parent
 * never counts as visible. Expected clock times rest on the time zone that initTestCase() sets
 * before the other tests run.
 */
#include "support/TestEnvironment.h"

#include "core/rules/Labels.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/MaterialProductionBadge.h"
#include "ui/kit/controls/Pill.h"
#include "ui/kit/controls/TaskBanner.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextLayout>
#include <QTest>

#include <ctime>

// Lets a test table hold a BrandColor column, since QTest keeps its cells by meta type.
Q_DECLARE_METATYPE(BrandColor)

namespace {

// The progress key is present even when no progress is given; it then holds a default JSON().
JSON task(const char *status, JSON progress = JSON(), const char *label = "画面生成")
{
    return JSON::object({{"label", label}, {"status", status}, {"progress", progress}});
}

template <typename T>
T *child(const QWidget &parent, const char *name)
{
    // Searches at any depth by object name and type. A miss ends the whole run through qFatal(),
    // so callers use the result without a null check.
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Lines the label's text takes at its width.
int lineCount(const QLabel *label)
{
    QString text = label->text();
    // QTextLayout does not break at a plain newline. Without this swap, a detail made of a
    // sentence, a newline and a cause would be laid out as one paragraph and could be counted a
    // line short.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, label->font());
    QTextOption option;
    // Text without a usable break point may be split anywhere, so a long run cannot stick out of
    // the width and pass as one line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine(), because it decides how much text
        // this line takes and where the next one starts. createLine() returns an invalid line once
        // the text is used up, which ends the loop.
        line.setLineWidth(label->contentsRect().width());
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

class TaskBannerTest final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void banner_data();
    void banner();
    void longFailureIsCutAfterThreeLines();
    void longUnknownCauseIsCut();
    void timeLine_data();
    void timeLine();
    void updatesInPlaceAndRefreshes();
    void badge_data();
    void badge();
};

void TaskBannerTest::initTestCase()
{
    // POSIX zone strings count westwards, so CST-8 means eight hours ahead of UTC. tzset() makes
    // the C library take up the new value, and the times expected in timeLine_data() then hold on
    // a machine in any zone.
    qputenv("TZ", "CST-8");
    tzset();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void TaskBannerTest::banner_data()
{
    QTest::addColumn<JSON>("task");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("barHundredths"); // -1: no bar
    QTest::addColumn<bool>("danger");

    // Shown for a pending or processing task whose progress is missing or unusable.
    const QString waiting = QStringLiteral("已收到任务，无需重复提交。状态自动更新。");
    const QString unconfirmed = QStringLiteral("请求结果尚未确认，请刷新查看结果后再决定是否重试。");
    // The sentence cuts the fraction off while the bar keeps it: 42.7 reads as 42% and gives 42.7
    // * 100 = 4270 on a bar that ends at 10000.
    QTest::newRow("processing 42.7") << task("processing", 42.7) << QStringLiteral("42% · 状态自动更新") << 4270 << false;
    QTest::newRow("pending 30") << task("pending", 30) << QStringLiteral("30% · 状态自动更新") << 3000 << false;
    QTest::newRow("processing 100: full bar") << task("processing", 100) << QStringLiteral("100% · 状态自动更新")
                                              << 10000 << false;
    // Here and in the next rows progress is unusable: zero, negative, above 100 or not a number.
    // The banner then falls back to the waiting sentence and hides the bar, rather than clamping
    // the value.
    QTest::newRow("processing 0") << task("processing", 0) << waiting << -1 << false;
    QTest::newRow("processing -1") << task("processing", -1) << waiting << -1 << false;
    QTest::newRow("processing 100.1") << task("processing", 100.1) << waiting << -1 << false;
    QTest::newRow("processing \"abc\"") << task("processing", "abc") << waiting << -1 << false;
    QTest::newRow("pending without progress") << task("pending") << waiting << -1 << false;
    // The progress of 50 is ignored, as a task still being submitted shows no bar.
    QTest::newRow("submitting") << task("submitting", 50) << QStringLiteral("正在等待服务器响应，请勿重复点击。") << -1
                                << false;
    // The label picks the sentence of a completed task: this one names a generation, the next row
    // other work. The progress of 100 brings no bar once the task is completed.
    QTest::newRow("completed generation") << task("completed", 100, "视频生成")
                                          << QStringLiteral("结果已更新，可查看画面或版本记录。") << -1 << false;
    QTest::newRow("completed other work") << task("completed", {}, "剧本解析")
                                          << QStringLiteral("处理完成，可查看对应剧集或素材。") << -1 << false;
    QTest::newRow("failed without error") << task("failed") << QStringLiteral("任务失败，请检查参数后重新提交。") << -1
                                          << true;
    QTest::newRow("failed with error") << task("failed").merging({{"error", "模型繁忙"}}) << QStringLiteral("模型繁忙")
                                       << -1 << true;
    QTest::newRow("unknown") << task("unknown") << unconfirmed << -1 << false;
    // The cause an unknown outcome kept goes under the sentence; other states keep their sentence.
    QTest::newRow("unknown with its cause") << task("unknown").merging({{"error", "请求失败（HTTP 504）"}})
                                            << unconfirmed + QStringLiteral("\n请求失败（HTTP 504）") << -1 << false;
    QTest::newRow("settled unknown with its cause")
        << task("unknown").merging({{"error", "请求超时，请检查网络后重试"}, {"settled", true}})
        << unconfirmed + QStringLiteral("\n请求超时，请检查网络后重试") << -1 << false;
    QTest::newRow("completed with an error") << task("completed", {}, "剧本解析").merging({{"error", "旧错误"}})
                                             << QStringLiteral("处理完成，可查看对应剧集或素材。") << -1 << false;
    QTest::newRow("pending with an error") << task("pending").merging({{"error", "旧错误"}}) << waiting << -1 << false;
    // A status that is not recognised is worded like an unknown outcome, not like a failure or a
    // running task.
    QTest::newRow("empty status") << task("") << unconfirmed << -1 << false;
}

void TaskBannerTest::banner()
{
    QFETCH(JSON, task);
    QFETCH(QString, detail);
    QFETCH(int, barHundredths);
    QFETCH(bool, danger);

    TaskBanner banner(task);
    banner.resize(600, 120);
    banner.show();
    const QString tone = danger ? QStringLiteral("danger") : QStringLiteral("muted");
    // The state's wording comes from taskStateLabel(), so this checks how the title is put
    // together and not the label table itself.
    QCOMPARE(child<QLabel>(banner, "taskTitle")->text(),
             task.text(u"label") + QStringLiteral(" · ") + taskStateLabel(task.text(u"status")));
    // The title is green for every state but a failure, even for an unknown outcome; the detail
    // below it is muted in those same cases.
    QCOMPARE(child<QLabel>(banner, "taskTitle")->property("tone").toString(),
             danger ? QStringLiteral("danger") : QStringLiteral("green"));
    QCOMPARE(child<QLabel>(banner, "taskDetail")->text(), detail);
    QCOMPARE(child<QLabel>(banner, "taskDetail")->property("tone").toString(), tone);
    const QProgressBar *bar = child<QProgressBar>(banner, "taskProgress");
    QCOMPARE(bar->isVisible(), barHundredths >= 0);
    if (barHundredths >= 0)
        QCOMPARE(bar->value(), barHundredths);
    // Checked for hidden bars too: the scale is fixed at hundredths of a percent, whatever the
    // task.
    QCOMPARE(bar->maximum(), 10000);
    QCOMPARE(child<QPushButton>(banner, "taskRefresh")->text(), QStringLiteral("刷新"));
    // No row carries a submittedAt, so the time line has to stay hidden.
    QVERIFY(!child<QLabel>(banner, "taskTime")->isVisible());
    // One row is also saved as a picture for viewing, with a submission time added so that the
    // time line appears in it. Nothing is compared with the picture.
    if (QByteArray(QTest::currentDataTag()) == "processing 42.7") {
        banner.setTask(task.merging({{"submittedAt", 0}}));
        banner.grab().save(TestEnvironment::outputDir() + QStringLiteral("/task-banner-processing.png"));
    }
}

void TaskBannerTest::longFailureIsCutAfterThreeLines()
{
    // Makes 5 + 20 * 15 = 305 characters, far more than three lines hold at a width of 360.
    const QString error = QStringLiteral("生成失败：").repeated(1) + QStringLiteral("上游模型返回了无法解析的结果，").repeated(20);
    TaskBanner banner(task("failed").merging({{"error", error}}));
    banner.resize(360, 200);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    const QLabel *detail = child<QLabel>(banner, "taskDetail");
    // The cut depends on the width the label gets from its layout, so the text is polled rather
    // than read once.
    QTRY_VERIFY(detail->text() != error);
    QVERIFY(detail->text().endsWith(QStringLiteral("…")));
    QVERIFY(lineCount(detail) <= 3);
    // The tooltip keeps the full error, so what the cut removes can still be read.
    QCOMPARE(detail->toolTip(), error);
    banner.grab().save(TestEnvironment::outputDir() + QStringLiteral("/task-banner-failed.png"));

    // Wider, the cut moves; a short error is never cut.
    banner.resize(700, 200);
    QTRY_VERIFY(detail->text().size() > 40);
    QVERIFY(lineCount(detail) <= 3);
    // A short text replaces a cut one and has to be there in full when setTask() returns, as the
    // next line does not poll.
    banner.setTask(task("failed").merging({{"error", "模型繁忙"}}));
    QCOMPARE(detail->text(), QStringLiteral("模型繁忙"));
}

// The cause of an unknown outcome is cut like a failure's, under the whole sentence.
void TaskBannerTest::longUnknownCauseIsCut()
{
    const QString cause = QStringLiteral("上游网关返回了无法解析的结果，").repeated(20);
    TaskBanner banner(task("unknown").merging({{"error", cause}}));
    banner.resize(360, 200);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    const QLabel *detail = child<QLabel>(banner, "taskDetail");
    QTRY_VERIFY(detail->text().endsWith(QStringLiteral("…")));
    // The fixed sentence survives whole and the ellipsis falls in the cause. The limit of three
    // lines checked next covers both together.
    QVERIFY(detail->text().startsWith(QStringLiteral("请求结果尚未确认，请刷新查看结果后再决定是否重试。")));
    QVERIFY(lineCount(detail) <= 3);
    // The tooltip has to match detailText() for the task the banner holds, which is the wording
    // before any cut.
    QCOMPARE(detail->toolTip(), TaskBanner::detailText(banner.task()));
}

void TaskBannerTest::timeLine_data()
{
    QTest::addColumn<JSON>("submittedAt");
    QTest::addColumn<QString>("line"); // empty: no time line

    QTest::newRow("0 is 08:00:00 at UTC+8") << JSON(0) << QStringLiteral("提交于 08:00:00");
    // 3723999.9 ms is 1 h 2 min 3.9999 s after midnight UTC, so 09:02:03 at UTC+8. The fraction is
    // dropped; rounding would give 09:02:04.
    QTest::newRow("fractional milliseconds") << JSON(3723999.9) << QStringLiteral("提交于 09:02:03");
    // One second before 1970 is 23:59:59 UTC on the previous day, hence 07:59:59 here. A negative
    // time is still a valid one.
    QTest::newRow("before 1970") << JSON(-1000) << QStringLiteral("提交于 07:59:59");
    QTest::newRow("absent") << JSON() << QString();
    QTest::newRow("not a number") << JSON("soon") << QString();
    // Far outside the range of a 64-bit millisecond count, and C++ leaves such a conversion from
    // double undefined. The value has to be turned away before it is converted, and no time line
    // shown.
    QTest::newRow("beyond any moment") << JSON(1e300) << QString();
    QTest::newRow("far before any moment") << JSON(-1e300) << QString();
}

void TaskBannerTest::timeLine()
{
    QFETCH(JSON, submittedAt);
    QFETCH(QString, line);

    TaskBanner banner(task("processing").merging({{"submittedAt", submittedAt}}));
    banner.show();
    const QLabel *time = child<QLabel>(banner, "taskTime");
    QCOMPARE(time->isVisible(), !line.isEmpty());
    if (!line.isEmpty())
        QCOMPARE(time->text(), line);
}

void TaskBannerTest::updatesInPlaceAndRefreshes()
{
    TaskBanner banner(task("processing", 20));
    banner.show();
    QSignalSpy refresh(&banner, &TaskBanner::refreshRequested);
    // These two pointers are kept across setTask() on purpose: finding the same label afterwards
    // shows that the banner updates its widgets instead of building new ones.
    const QLabel *detail = child<QLabel>(banner, "taskDetail");
    const QProgressBar *bar = child<QProgressBar>(banner, "taskProgress");
    QVERIFY(bar->isVisible());

    banner.setTask(task("failed"));
    QCOMPARE(child<QLabel>(banner, "taskDetail"), detail);
    QVERIFY(!bar->isVisible());
    QCOMPARE(detail->property("tone").toString(), QStringLiteral("danger"));

    QTest::mouseClick(child<QPushButton>(banner, "taskRefresh"), Qt::LeftButton);
    QCOMPARE(refresh.count(), 1);
}

void TaskBannerTest::badge_data()
{
    QTest::addColumn<JSON>("task");
    QTest::addColumn<BrandColor>("color");
    QTest::addColumn<int>("barHundredths"); // -1: no bar

    // The badge shows no bar for a pending task even with a usable progress of 30, unlike the
    // banner, which shows one at 3000.
    QTest::newRow("pending") << task("pending", 30) << Brand::warning << -1;
    QTest::newRow("processing 55") << task("processing", 55) << Brand::warning << 5500;
    QTest::newRow("processing 100") << task("processing", 100) << Brand::warning << 10000;
    QTest::newRow("processing 0") << task("processing", 0) << Brand::warning << -1;
    QTest::newRow("processing 100.5") << task("processing", 100.5) << Brand::warning << -1;
    QTest::newRow("submitting") << task("submitting") << Brand::warning << -1;
    QTest::newRow("completed") << task("completed", 100) << Brand::green << -1;
    QTest::newRow("failed") << task("failed") << Brand::danger << -1;
    QTest::newRow("unknown") << task("unknown") << Brand::muted << -1;
    // An object without a status stands for material that was never submitted; it is muted like an
    // unknown outcome.
    QTest::newRow("never submitted") << JSON::object() << Brand::muted << -1;
}

void TaskBannerTest::badge()
{
    QFETCH(JSON, task);
    QFETCH(BrandColor, color);
    QFETCH(int, barHundredths);

    // Every row starts from a completed badge, which is green and has no bar, so leftovers of the
    // earlier state would show up in the checks after setTask().
    MaterialProductionBadge badge(JSON::object({{"status", "completed"}}));
    badge.show();
    badge.setTask(task); // in place
    const Pill *pill = child<Pill>(badge, "productionPill");
    QCOMPARE(pill->text(), materialTaskLabel(task));
    QVERIFY(pill->color() == color);
    const QProgressBar *bar = child<QProgressBar>(badge, "productionProgress");
    QCOMPARE(bar->isVisible(), barHundredths >= 0);
    if (barHundredths >= 0) {
        QCOMPARE(bar->value(), barHundredths);
        // The bar takes the pill's colour, resolved for the appearance the badge is shown in.
        QCOMPARE(bar->palette().color(QPalette::Highlight), color.resolve(&badge));
    }
}

MIRAVEL_TEST_MAIN(TaskBannerTest, QApplication)
#include "tst_TaskBanner.moc"
