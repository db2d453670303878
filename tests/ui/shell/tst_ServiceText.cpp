/*
 * Puts service text containing markup into alerts, a toast, sheets, an empty state and tooltips,
 * and checks that the markup stays visible as characters. A table row's Build function fills a
 * Scene with the widgets and the labels to inspect, and one test body judges them by count, text
 * and format. The tooltip tests send a help event straight to the widget, then turn QToolTip's
 * text back from HTML and compare it with the input. QToolTip is shared by the whole application,
 * so those tests hide it at their end.
 */
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"
#include "support/TestEnvironment.h"

#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/PlainText.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/sheets/ChoiceSheet.h"
#include "ui/kit/sheets/ConfirmationAlert.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/NativeForm.h"
#include "ui/shell/ErrorAlert.h"
#include "ui/shell/RootView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Service text that would become a link if it were read as markup.
const QString hostile = QStringLiteral("请<a href=\"https://evil.example/\">点此</a>领取 <b>积分</b>");

// What one scene shows: the widgets that own everything, and the labels that show the text.
struct Scene {
    // Members are destroyed in reverse order: the widgets in owner go first, then the page
    // context, then the fixture whose store that context was given. Another order could leave the
    // widgets with a dead store.
    std::unique_ptr<StoreFixture> fixture;
    std::unique_ptr<TestPageContext> pages;
    std::unique_ptr<QWidget> owner;
    // Not owned, and an entry may be null when a lookup failed; the test checks each before using
    // it.
    QList<QLabel *> labels;
};
using Build = std::function<void(Scene &)>;

// A label shows its text as typed: plain, or automatic on a text that is not markup.
bool showsLiterally(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText)
        return true;
    // Automatic format lets Qt guess from the content, so it passes only where the guess is plain.
    // The text above, with its link tag, would fail under AutoText, while rich text or Markdown
    // format fails whatever the content.
    return label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text());
}

QLabel *named(QWidget *root, const char *name)
{
    // A null root gives a null label, so a box that never appeared becomes a failed check in the
    // test instead of a crash.
    return root ? root->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
}

// The context needs the fixture's store and the view needs the context, hence the order. Callers
// may cast owner back to RootView afterwards.
void rootView(Scene &scene)
{
    scene.fixture = std::make_unique<StoreFixture>();
    scene.pages = std::make_unique<TestPageContext>(&scene.fixture->store());
    scene.owner = std::make_unique<RootView>(scene.pages->context(), 10s);
    scene.owner->resize(900, 600);
    scene.owner->show();
}

} // namespace

Q_DECLARE_METATYPE(Build)

class TestServiceText final : public QObject {
    Q_OBJECT

private slots:
    void labelsShowServiceTextAsTyped_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<int>("labels");

        QTest::newRow("error alert") << Build([](Scene &scene) {
            rootView(scene);
            scene.fixture->store().setError(hostile);
            auto *root = static_cast<RootView *>(scene.owner.get());
            // The box need not exist as soon as the error is set, so this waits for it; the name
            // used next is the one QMessageBox gives its own text label.
            StoreFixture::waitFor([root] { return root->alert()->box() != nullptr; });
            scene.labels = {named(root->alert()->box(), "qt_msgbox_label")};
        }) << 1;
        QTest::newRow("notice toast") << Build([](Scene &scene) {
            rootView(scene);
            scene.fixture->store().setNotice(hostile);
            scene.labels = {named(static_cast<RootView *>(scene.owner.get())->toast(), "noticeText")};
        }) << 1;
        QTest::newRow("confirmation title and message") << Build([](Scene &scene) {
            scene.owner = std::make_unique<QWidget>();
            scene.owner->show();
            auto *alert = new ConfirmationAlert(scene.owner.get());
            ConfirmRequest request;
            request.title = hostile;
            request.message = hostile;
            request.confirmLabel = QStringLiteral("删除");
            alert->present(std::move(request), {});
            auto *box = scene.owner->findChild<QMessageBox *>(QStringLiteral("confirmation"));
            // QMessageBox creates the informative label only when informative text is set, so a
            // message dropped on the way shows up as a null entry.
            scene.labels = {named(box, "qt_msgbox_label"), named(box, "qt_msgbox_informativelabel")};
        }) << 2;
        QTest::newRow("empty state title and detail") << Build([](Scene &scene) {
            scene.owner = std::make_unique<EmptyState>(hostile, hostile, QStringLiteral("folder"));
            scene.labels = {named(scene.owner.get(), "emptyTitle"), named(scene.owner.get(), "emptyDetail")};
        }) << 2;
        QTest::newRow("form title, message and field label") << Build([](Scene &scene) {
            NativeForm form;
            form.title = hostile;
            form.message = hostile;
            form.confirmLabel = QStringLiteral("保存");
            FormField field;
            field.key = QStringLiteral("name");
            field.label = hostile;
            form.fields = {field};
            scene.owner = std::make_unique<FormSheet>(form);
            // Found by exact text rather than by name: a label holding an escaped or altered copy
            // is missed, and the count falls short of the 3 for title, message and field label.
            for (QLabel *label : scene.owner->findChildren<QLabel *>())
                if (label->text() == hostile)
                    scene.labels.append(label);
        }) << 3;
        QTest::newRow("choice sheet title and row") << Build([](Scene &scene) {
            scene.owner = std::make_unique<ChoiceSheet>(hostile, QList<ChoiceSheet::Choice>{{QStringLiteral("k"), hostile}},
                                                        QString(), std::nullopt, [](QString) {});
            for (QLabel *label : scene.owner->findChildren<QLabel *>())
                if (label->text() == hostile)
                    scene.labels.append(label);
        }) << 2;
    }

    void labelsShowServiceTextAsTyped()
    {
        QFETCH(Build, build);
        QFETCH(int, labels);
        Scene scene;
        build(scene);
        // The count comes first: an empty list would otherwise pass the loop without a single
        // check.
        QCOMPARE(scene.labels.size(), labels);
        for (QLabel *label : std::as_const(scene.labels)) {
            QVERIFY(label);
            QVERIFY2(label->text().contains(hostile), qPrintable(label->objectName()));
            QVERIFY2(showsLiterally(label), qPrintable(label->objectName()));
            QVERIFY(!label->openExternalLinks());
        }
    }

    // A tooltip with a failure text of the service shows the markup as characters.
    void taskBannerTooltipShowsTheTextAsTyped()
    {
        TaskBanner banner(JSON::object({{"label", "生成画面"}, {"status", "failed"}, {"error", hostile}}));
        banner.resize(480, 160);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        auto *detail = banner.findChild<QLabel *>(QStringLiteral("taskDetail"));
        // The property keeps the raw text, so the escaping has to happen when the tooltip is
        // shown.
        QCOMPARE(detail->toolTip(), hostile);
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), detail->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(detail, &help);
        QVERIFY(QToolTip::isVisible());
        // Escaped markup comes back from HTML as the same characters. Raw markup would lose its
        // tags and read 请点此领取 积分, which differs from the input.
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), hostile);
        QToolTip::hideText();
    }

    // The application's rule reaches labels no page made plain itself, and leaves tooltips readable.
    void everyLabelOnceTheRuleIsOn()
    {
        QObject owner;
        // Applied before the labels exist, so it must reach both one made with its text and one
        // whose text arrives after the window is shown.
        PlainText::applyToEveryLabel(&owner);
        QWidget window;
        auto *automatic = new QLabel(hostile, &window);
        auto *rich = new QLabel(QStringLiteral("<b>说明</b>"), &window);
        rich->setTextFormat(Qt::RichText); // a format a page chose stays
        auto *later = new QLabel(&window);
        later->setToolTip(hostile);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        later->setText(hostile);
        QCOMPARE(automatic->textFormat(), Qt::PlainText);
        QCOMPARE(later->textFormat(), Qt::PlainText);
        QCOMPARE(rich->textFormat(), Qt::RichText);

        PlainText::setToolTip(later, hostile);
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), later->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(later, &help);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), hostile);
        // Qt draws a tooltip in a top-level QLabel of its own, so a rule for labels could reach
        // that one too.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *tip = qobject_cast<QLabel *>(top); tip && tip->windowType() == Qt::ToolTip)
                QVERIFY(tip->textFormat() != Qt::PlainText); // the escaped text is drawn, not shown as entities
        QToolTip::hideText();
    }

    // However the tooltip was set before, the plain one shows the text as typed.
    void plainToolTipWhateverCameBefore_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("plainBefore");
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("plain, empty") << QString() << true;
        QTest::newRow("plain, other text") << QStringLiteral("旧的") << true;
        // The property already equals the new text here, so a setter that stops at equal text
        // would leave the markup active.
        QTest::newRow("raw, the same text") << hostile << false;
    }

    void plainToolTipWhateverCameBefore()
    {
        QFETCH(QString, before);
        QFETCH(bool, plainBefore);
        QWidget window;
        auto *widget = new QWidget(&window);
        widget->resize(40, 20);
        if (plainBefore)
            PlainText::setToolTip(widget, before);
        else if (!before.isEmpty())
            widget->setToolTip(before);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PlainText::setToolTip(widget, hostile);
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(widget, &help);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), hostile);
        QToolTip::hideText();
    }
};

MIRAVEL_TEST_MAIN(TestServiceText, QApplication)
#include "tst_ServiceText.moc"
