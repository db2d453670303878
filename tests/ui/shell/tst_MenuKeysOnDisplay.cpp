// labels: display binary
// session bus: own
// The built binary, signed in against the loopback service, driven with real keys as a keyboard
// user with a screen reader drives it: Space opens the workspace menu and the account menu, the
// arrow keys reach an item and Return picks it; the nickname saved with Return gives the focus
// back to "昵称" once the save's round trip is done, and the next Tab goes on from there.
#include "support/SignedInBinary.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTest>

using namespace SignedInBinary;

namespace {

const QString teamName = QStringLiteral("第一工作室");
const QString nickname = QStringLiteral("林一");
const QString updatePath = QStringLiteral("auth/profile/update");

void answer(FakeService &service)
{
    answerAccount(service);
    // A save that takes its time: far longer than a few turns of the application's event loop.
    service.on("POST", updatePath, FakeReply::envelope(JSON::object()).delayed(1500));
    service.onAny([](const RecordedRequest &) { return FakeReply::envelope(list({})); });
}

} // namespace

class TestMenuKeysOnDisplay final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_run.prepare(); }

    void init()
    {
        m_run.start(answer);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(within(60000, [&] { return !(m_window = windows(m_run.process->processId(), QStringLiteral("^Miravel$")).value(0)).isEmpty(); }),
                 "the main window never showed");
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
    }

    void cleanup() { m_run.finish(); }

    // "管理工作空间…" reached with Down and picked with Return (or keypad Enter) opens the sheet.
    void workspaceMenuPicksByKey_data()
    {
        QTest::addColumn<QString>("keyName");
        QTest::newRow("Return") << QStringLiteral("Return");
        QTest::newRow("keypad Enter") << QStringLiteral("KP_Enter");
    }

    void workspaceMenuPicksByKey()
    {
        QFETCH(QString, keyName);
        QCOMPARE(tabTo(QStringLiteral("工作空间：") + teamName), QString());
        // The workspace, a separator, then "管理工作空间…".
        QCOMPARE(pick(2, keyName), QString());
        QVERIFY2(within(20000, [&] { return !windows(m_run.process->processId(), QStringLiteral("^工作空间$")).isEmpty(); }),
                 "the workspace sheet never opened");
    }

    // The account menu's "个人设置" picked by key opens the profile; "修改昵称" opened from "昵称"
    // and saved with Return gives the focus back to "昵称", and Tab goes on to "头像".
    void nicknameSavedByKeyGivesTheFocusBack()
    {
        QCOMPARE(tabTo(nickname), QString());
        QCOMPARE(pick(1, QStringLiteral("Return")), QString()); // "个人设置", the first item
        QCOMPARE(tabTo(QStringLiteral("昵称")), QString());
        const std::optional<Node> nicknameRow = control(QStringLiteral("昵称"));
        const std::optional<Node> avatarRow = control(QStringLiteral("头像"));
        QVERIFY(nicknameRow && avatarRow);
        const auto holds = [&](const Node &node) { return m_run.reader->has(node, Reader::focused); };
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
        QString sheet;
        QVERIFY2(within(20000, [&] { return !(sheet = windows(m_run.process->processId(), QStringLiteral("^修改昵称$")).value(0)).isEmpty(); }),
                 "修改昵称 never opened");
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), sheet}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("a")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(within(20000, [&] { return m_run.service->requestsTo(updatePath).size() == 1; }), "the nickname was not sent");
        QVERIFY2(within(20000, [&] { return windows(m_run.process->processId(), QStringLiteral("^修改昵称$")).isEmpty(); }),
                 "修改昵称 stayed open");
        // Back in the main window, as the desktop puts the user once the sheet is gone; the save
        // is still on its way.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
        QVERIFY2(within(30000, [&] { return holds(*nicknameRow); }), "the focus never came back to 昵称");
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        QVERIFY2(within(10000, [&] { return holds(*avatarRow); }), "Tab did not go on from 昵称");
    }

private:
    // The shown control of that name: a walk of the whole window, so it is looked up once.
    std::optional<Node> control(const QString &name) const
    {
        return m_run.reader->findWhere(m_run.app, [name](const QString &role, const QString &named) {
            return named == name && role.contains(u"button");
        });
    }

    // The process's shown windows: an open menu is one of them, though no reader reaches it from
    // the application's root (Qt leaves pop-ups out there).
    int shownWindows() const { return int(windows(m_run.process->processId(), QStringLiteral(".*")).size()); }

    // Tabs until the control has the focus; what went wrong, or nothing.
    QString tabTo(const QString &name) const
    {
        std::optional<Node> node;
        if (!within(30000, [&] { return (node = control(name)) && m_run.reader->has(*node, Reader::enabled); }))
            return QStringLiteral("no control %1").arg(name);
        for (int stops = 0; !m_run.reader->has(*node, Reader::focused); ++stops) {
            if (stops == 60)
                return QStringLiteral("Tab never reached %1").arg(name);
            if (!xdotool({QStringLiteral("key"), QStringLiteral("Tab")}))
                return QStringLiteral("xdotool failed");
            within(400, [&] { return m_run.reader->has(*node, Reader::focused); });
        }
        return {};
    }

    // Opens the focused control's menu with Space, moves down `downs` items and presses the key;
    // what the item does shows whether it was picked.
    QString pick(int downs, const QString &keyName) const
    {
        const int before = shownWindows();
        if (!xdotool({QStringLiteral("key"), QStringLiteral("space")}))
            return QStringLiteral("xdotool failed");
        if (!within(20000, [&] { return shownWindows() > before; }))
            return QStringLiteral("the menu never opened");
        for (int presses = 0; presses < downs; ++presses) {
            if (!xdotool({QStringLiteral("key"), QStringLiteral("Down")}))
                return QStringLiteral("xdotool failed");
            QTest::qWait(200);
        }
        if (!xdotool({QStringLiteral("key"), keyName}))
            return QStringLiteral("xdotool failed");
        return {};
    }

    QString m_window; // the main window on the display
    Run m_run;
};

MIRAVEL_TEST_MAIN(TestMenuKeysOnDisplay, QCoreApplication)

#include "tst_MenuKeysOnDisplay.moc"
