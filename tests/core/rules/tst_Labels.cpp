/*
 * Checks the functions that turn operation paths, task states and status words into Chinese label
 * text. Qt Test calls a slot's matching _data slot to build a table, then runs the slot once per
 * row, and QFETCH reads that row's cells by column name. Column names and types must therefore
 * agree within such a pair. Texts are compared exactly, so a change of wording or punctuation in a
 * label has to be made here too.
 */
#include "core/rules/Labels.h"

#include "support/TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

#include <optional>

using OptionalText = std::optional<QString>;
// Registers the optional as a meta type so that addColumn can store it in the table and QFETCH can
// read it back.
Q_DECLARE_METATYPE(OptionalText)

class TestLabels final : public QObject {
    Q_OBJECT

private slots:
    void operationLabel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<OptionalText>("label");
        QTest::newRow("material image") << "workspace/materials/generate" << OptionalText(u"素材图片生成"_s);
        QTest::newRow("storyboard video") << "workspace/storyboards/generate-video" << OptionalText(u"分镜视频生成"_s);
        QTest::newRow("episode materials") << "workspace/materials/extract-episode" << OptionalText(u"剧集素材提取"_s);
        QTest::newRow("storyboard extraction") << "workspace/storyboards/extract" << OptionalText(u"分镜提取"_s);
        QTest::newRow("script analysis") << "workspace/project/analyze" << OptionalText(u"剧本解析"_s);
        QTest::newRow("reference extraction") << "workspace/storyboards/related-materials"
                                              << OptionalText(u"参考素材提取"_s);
        // A path without a label yields an empty optional, not an empty string. The rows that
        // follow show that matching is exact: a leading slash, a trailing space or a capital
        // letter is enough to lose the label.
        QTest::newRow("other path") << "workspace/materials/update" << OptionalText();
        QTest::newRow("empty") << "" << OptionalText();
        QTest::newRow("leading slash") << "/workspace/project/analyze" << OptionalText();
        QTest::newRow("trailing space") << "workspace/project/analyze " << OptionalText();
        QTest::newRow("upper case") << "Workspace/project/analyze" << OptionalText();
    }
    void operationLabel()
    {
        QFETCH(QString, path);
        QFETCH(OptionalText, label);
        // The leading :: is needed because the slot of the same name hides the global function,
        // and the slot takes no argument.
        QCOMPARE(::operationLabel(path), label);
    }

    void taskStateLabel_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("submitting") << "submitting" << u"正在提交"_s;
        QTest::newRow("pending") << "pending" << u"已提交\uFF0C排队中"_s;
        QTest::newRow("processing") << "processing" << u"处理中"_s;
        QTest::newRow("completed") << "completed" << u"已完成"_s;
        QTest::newRow("failed") << "failed" << u"失败"_s;
        // Unrecognised, wrongly cased and empty statuses share the text for a result still to be
        // confirmed, so an unexpected status does not read as success or failure.
        QTest::newRow("unknown") << "unknown" << u"结果待确认"_s;
        QTest::newRow("results_available") << "results_available" << u"结果待确认"_s;
        QTest::newRow("Pending") << "Pending" << u"结果待确认"_s;
        QTest::newRow("empty") << "" << u"结果待确认"_s;
    }
    void taskStateLabel()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QCOMPARE(::taskStateLabel(status), label);
    }

    void materialTaskLabel_data()
    {
        QTest::addColumn<JSON>("task");
        QTest::addColumn<QString>("label");
        const auto processing = [](const JSON &progress) {
            return JSON::object({{"status", "processing"}, {"progress", progress}});
        };
        const QString running = u"已提交 \u00B7 生成中"_s;
        QTest::newRow("submitting") << JSON::object({{"status", "submitting"}}) << u"正在提交"_s;
        QTest::newRow("pending") << JSON::object({{"status", "pending"}}) << u"已提交 \u00B7 排队中"_s;
        QTest::newRow("processing, no progress") << processing(JSON()) << running;
        QTest::newRow("progress 42") << processing(42) << running + u" 42%"_s;
        QTest::newRow("progress 100") << processing(100) << running + u" 100%"_s;
        // Fractions are cut, not rounded: 99.9 gives 99%, so 100% is not shown before the progress
        // reaches 100.
        QTest::newRow("progress 99.9 truncates") << processing(99.9) << running + u" 99%"_s;
        QTest::newRow("progress 0.5 truncates to 0") << processing(0.5) << running + u" 0%"_s;
        QTest::newRow("progress text 42.5") << processing("42.5") << running + u" 42%"_s;
        // The range is tested before the cut. 0 and -5 show no percentage while 0.5 shows 0%, and
        // 100.5 is rejected although cutting it would give 100.
        QTest::newRow("progress 0") << processing(0) << running;
        QTest::newRow("negative progress") << processing(-5) << running;
        QTest::newRow("progress 150") << processing(150) << running;
        QTest::newRow("progress 100.5") << processing(100.5) << running;
        QTest::newRow("progress nan text") << processing("nan") << running;
        QTest::newRow("progress not a number") << processing("abc") << running;
        QTest::newRow("progress on a pending task is not shown")
            << JSON::object({{"status", "pending"}, {"progress", 42}}) << u"已提交 \u00B7 排队中"_s;
        QTest::newRow("completed") << JSON::object({{"status", "completed"}}) << u"制作完成"_s;
        QTest::newRow("failed") << JSON::object({{"status", "failed"}}) << u"制作失败 \u00B7 查看原因"_s;
        // Unlike taskStateLabel, which gives unrecognised statuses the same text as unknown, this
        // function keeps unknown apart and labels a missing or unrecognised status as not
        // submitted.
        QTest::newRow("unknown") << JSON::object({{"status", "unknown"}}) << u"提交结果待确认"_s;
        QTest::newRow("unsubmitted") << JSON::object({{"status", "unsubmitted"}}) << u"未提交制作"_s;
        QTest::newRow("no status") << JSON::object() << u"未提交制作"_s;
        QTest::newRow("Completed") << JSON::object({{"status", "Completed"}}) << u"未提交制作"_s;
    }
    void materialTaskLabel()
    {
        QFETCH(JSON, task);
        QFETCH(QString, label);
        QCOMPARE(::materialTaskLabel(task), label);
    }

    void statusLabel_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("label");
        // The two lists are paired by position, 13 entries each, so a word and its label must be
        // added or moved together.
        const QStringList words = {"pending",  "production", "uploaded", "completed", "approved", "rejected", "failed",
                                   "processing", "active",   "disabled", "roles",     "scenes",   "props"};
        const QStringList labels = {u"待处理"_s, u"制作中"_s, u"已上传"_s, u"已完成"_s, u"已通过"_s,
                                    u"已驳回"_s, u"失败"_s,   u"生成中"_s, u"进行中"_s, u"已关闭"_s,
                                    u"角色"_s,   u"场景"_s,   u"道具"_s};
        for (qsizetype i = 0; i < words.size(); ++i)
            QTest::newRow(qPrintable(words.at(i))) << words.at(i) << labels.at(i);
        // A word without a label comes back unchanged, with its case and spaces kept.
        QTest::newRow("draft") << "draft" << "draft";
        QTest::newRow("Completed") << "Completed" << "Completed";
        QTest::newRow("surrounding space") << " pending" << " pending";
        QTest::newRow("empty") << "" << "";
    }
    void statusLabel()
    {
        QFETCH(QString, word);
        QFETCH(QString, label);
        QCOMPARE(::statusLabel(word), label);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file, not
// in a header.
MIRAVEL_TEST_MAIN(TestLabels, QCoreApplication)
#include "tst_Labels.moc"
