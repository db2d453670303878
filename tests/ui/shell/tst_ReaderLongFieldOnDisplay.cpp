// labels: display binary
// session bus: own
// The built binary, signed in against the loopback service, with its project search field
// filled to the field's limit by a reader: the extents of the whole text, of its last character
// and the offset at a point are answered, and the application answers the next question as soon
// as it is asked, with the text still there; the application's number, set by the reader's
// registry, is answered too.
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include <climits>

using namespace SignedInBinary;

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr int fieldLimit = 32767;
// Far above what any machine takes: reached, the row fails rather than waits on.
constexpr int questionLimit = 60000;
constexpr int nextQuestionLimit = 20000;

void answer(FakeService &service)
{
    answerAccount(service);
    service.on("GET", QStringLiteral("workspace/projects"), FakeReply::envelope(threeProjects()));
    service.onAny([](const RecordedRequest &) { return FakeReply::envelope((list({}))); });
}

QString longSearch()
{
    const QString part = QStringLiteral("雾城导演 hello world AVATAR 第一集 ");
    QString text;
    while (text.size() < fieldLimit)
        text += part;
    text.truncate(fieldLimit);
    return text;
}

} // namespace

class TestReaderLongFieldOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!m_run.prepare())
            return;
        m_run.start(answer);
        if (QTest::currentTestFailed())
            return;
        const Reader &reader = *m_run.reader;
        const auto reportFailure = qScopeGuard([this] {
            if (QTest::currentTestFailed())
                m_run.report();
        });
        QVERIFY2(m_run.openArea(QStringLiteral("短剧创作")), "the sidebar never showed");
        QVERIFY2(within(60000, [&] {
                     return (m_search = reader.find(m_run.app, {QStringLiteral("text"), QStringLiteral("entry")},
                                                    QStringLiteral("搜索项目")))
                         .has_value();
                 }),
                 "the project search never showed");
        const QDBusMessage written = ask(*m_search, editableInterface, u"SetTextContents"_qs, {longSearch()}, questionLimit);
        QVERIFY2(written.type() == QDBusMessage::ReplyMessage, qPrintable(written.errorMessage()));
        QCOMPARE(ask(*m_search, properties, u"Get"_qs, {textInterface, u"CharacterCount"_qs}, nextQuestionLimit)
                     .arguments()
                     .value(0)
                     .value<QDBusVariant>()
                     .variant()
                     .toInt(),
                 fieldLimit);
    }

    void cleanupTestCase() { m_run.stop(); }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            m_run.report();
    }

    // Each question on the full field is answered, with a place where a reader can use it, and the
    // application answers the next question at once.
    void questionsOnAFullField_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<int>("values"); // how many numbers the answer holds
        QTest::newRow("extents of the whole text") << u"GetRangeExtents"_qs << QVariantList{0, -1, 0u} << 4;
        QTest::newRow("extents to INT_MAX, in the window") << u"GetRangeExtents"_qs << QVariantList{0, INT_MAX, 1u} << 4;
        QTest::newRow("extents of the second half") << u"GetRangeExtents"_qs << QVariantList{16000, -1, 0u} << 4;
        QTest::newRow("extents of the last character") << u"GetCharacterExtents"_qs << QVariantList{fieldLimit - 1, 0u} << 4;
        QTest::newRow("offset at a point") << u"GetOffsetAtPoint"_qs << QVariantList{0, 0, 0u} << 1;
        QTest::newRow("word at the end") << u"GetTextAtOffset"_qs << QVariantList{-1, 1u} << 0;
    }

    void questionsOnAFullField()
    {
        QFETCH(QString, member);
        QFETCH(QVariantList, arguments);
        QFETCH(int, values);
        QElapsedTimer clock;
        clock.start();
        const QDBusMessage reply = ask(*m_search, textInterface, member, arguments, questionLimit);
        qInfo().noquote() << member << "answered in" << clock.elapsed() << "ms"; // a figure, not a limit
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorName() + u' ' + reply.errorMessage()));
        if (values == 4) {
            // Some width, for a text that is there.
            QVERIFY2(reply.arguments().value(2).toInt() > 0, qPrintable(QString::number(reply.arguments().value(2).toInt())));
            QVERIFY(reply.arguments().value(3).toInt() > 0);
        }
        if (values == 1)
            QVERIFY(reply.arguments().value(0).toInt() >= 0 && reply.arguments().value(0).toInt() <= fieldLimit);
        QVERIFY2(m_run.running(), "the application ended");
        const QDBusMessage next = ask({m_run.app, QStringLiteral("/org/a11y/atspi/accessible/root")}, accessibleInterface,
                                      u"GetRole"_qs, {}, nextQuestionLimit);
        QVERIFY2(next.type() == QDBusMessage::ReplyMessage, qPrintable(next.errorName() + u' ' + next.errorMessage()));
    }

    // The registry sets the application's number when it embeds it; the answer comes back.
    void applicationsNumberIsAnswered()
    {
        const Node root{m_run.app, QStringLiteral("/org/a11y/atspi/accessible/root")};
        const QString application = QStringLiteral("org.a11y.atspi.Application");
        const QDBusMessage set = ask(root, properties, u"Set"_qs,
                                     {application, u"Id"_qs, QVariant::fromValue(QDBusVariant(4242))}, nextQuestionLimit);
        QVERIFY2(set.type() == QDBusMessage::ReplyMessage, qPrintable(set.errorName() + u' ' + set.errorMessage()));
        const QDBusMessage got = ask(root, properties, u"Get"_qs, {application, u"Id"_qs}, nextQuestionLimit);
        QCOMPARE(got.arguments().value(0).value<QDBusVariant>().variant().toInt(), 4242);
    }

private:
    QDBusMessage ask(const Node &node, const QString &interface, const QString &member, const QVariantList &arguments,
                     int limit) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, member);
        message.setArguments(arguments);
        return QDBusConnection(QStringLiteral("reader")).call(message, QDBus::Block, limit);
    }

    Run m_run;
    std::optional<Node> m_search;
};

MIRAVEL_TEST_MAIN(TestReaderLongFieldOnDisplay, QCoreApplication)

#include "tst_ReaderLongFieldOnDisplay.moc"
