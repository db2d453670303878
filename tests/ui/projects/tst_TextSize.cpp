#include "ProjectsTestSupport.h"

#include "ui/kit/page/PageModel.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/projects/ProjectCard.h"
#include "ui/projects/ProjectOptionFields.h"
#include "ui/projects/ProjectsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

// The application font raised by a factor for the scope of a test, as a desktop's text size
// does; from the design's body size when the font is smaller, so every kit style grows by it.
class ApplicationFont final {
public:
    explicit ApplicationFont(qreal factor) : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        font.setPointSizeF(qMax<qreal>(Fonts::bodyPixels(m_saved), 14) * 72 / 96 * factor);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(m_saved); }
    ApplicationFont(const ApplicationFont &) = delete;
    ApplicationFont &operator=(const ApplicationFont &) = delete;

private:
    QFont m_saved;
};

// Shown labels and buttons whose text does not fit the rectangle they were given.
QStringList clippedTexts(QWidget *root)
{
    QStringList found;
    const auto name = [](QWidget *widget, const QString &text) {
        return QStringLiteral("%1#%2 \"%3\" %4x%5").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                       widget->objectName(), text)
            .arg(widget->width())
            .arg(widget->height());
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        const QRect box = label->contentsRect();
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                found << name(label, label->text());
            continue;
        }
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->text().split(u'\n');
        if (metrics.height() * lines.size() > box.height())
            found << name(label, label->text());
        for (const QString &line : lines) {
            if (metrics.horizontalAdvance(line) > box.width())
                found << name(label, line);
        }
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        auto *tool = qobject_cast<QToolButton *>(button);
        const bool iconOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly; // its text is its name
        if (!button->isVisibleTo(root) || button->text().isEmpty() || iconOnly)
            continue;
        const QSize wanted = button->minimumSizeHint().expandedTo(button->sizeHint());
        if (wanted.width() > button->width() || wanted.height() > button->height())
            found << name(button, button->text());
    }
    return found;
}

JSON projectRow(int id, const QString &name, int episodes, const char *status)
{
    return JSON::object({{"id", id}, {"name", name}, {"episodes", episodes}, {"status", status}, {"cover", ""}});
}

const JSON options = JSON::object(
    {{"styles", JSON::array({JSON::object({{"id", 3}, {"label", "写实电影质感"}}), JSON::object({{"id", 5}, {"label", "日系动漫"}})})},
     {"ratio", JSON::array({JSON::object({{"value", "9:16"}, {"label", "竖屏 9:16"}}),
                            JSON::object({{"value", "16:9"}, {"label", "横屏 16:9"}})})}});

} // namespace

class TextSizeTest final : public QObject {
    Q_OBJECT
private slots:
    void stylesFollowApplicationFont_data();
    void stylesFollowApplicationFont();
    void formSheetFitsLargeText();
    void cardGridFitsLargeText();
};

void TextSizeTest::stylesFollowApplicationFont_data()
{
    QTest::addColumn<int>("applicationPixels");
    QTest::addColumn<int>("body");
    QTest::addColumn<int>("caption");
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("designed26");
    QTest::newRow("design size") << 14 << 14 << 11 << 22 << 26;
    QTest::newRow("smaller font keeps the design") << 12 << 14 << 11 << 22 << 26;
    QTest::newRow("a little larger") << 16 << 16 << 13 << 25 << 30;
    QTest::newRow("half again") << 21 << 21 << 17 << 33 << 39;
    QTest::newRow("twice") << 28 << 28 << 22 << 44 << 52;
}

// The design's body size is the desktop's, or larger; every other style keeps its ratio to it.
void TextSizeTest::stylesFollowApplicationFont()
{
    QFETCH(int, applicationPixels);
    QFETCH(int, body);
    QFETCH(int, caption);
    QFETCH(int, title);
    QFETCH(int, designed26);
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPixelSize(applicationPixels);
    QApplication::setFont(font);
    QCOMPARE(Fonts::body().pixelSize(), body);
    QCOMPARE(Fonts::caption().pixelSize(), caption);
    QCOMPARE(Fonts::title().pixelSize(), title);
    QCOMPARE(Fonts::system(26, QFont::DemiBold).pixelSize(), designed26);
    QCOMPARE(Fonts::headline().weight(), QFont::DemiBold);
    // Text drawn into a shape of fixed size keeps its size.
    QCOMPARE(Fonts::unscaled(20).pixelSize(), 20);
    QApplication::setFont(saved);

    // A size in points becomes pixels at the screen's resolution (96 dpi in tests).
    font = saved;
    font.setPointSizeF(applicationPixels * 72.0 / 96.0);
    QApplication::setFont(font);
    QCOMPARE(Fonts::body().pixelSize(), body);
    QApplication::setFont(saved);
}

void TextSizeTest::formSheetFitsLargeText()
{
    ApplicationFont large(1.5);
    Theme theme(std::make_unique<NoColorPreference>());
    theme.apply(Appearance::light);
    NativeForm form = newProjectForm(options);
    form.message = QStringLiteral("创建后可在设定中上传剧本"); // a longer form: a message under the fields
    FormSheet sheet(form);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    TestEnvironment::settleLayouts();
    QVERIFY2(clippedTexts(&sheet).isEmpty(), qPrintable(clippedTexts(&sheet).join(u'\n')));
    QVERIFY(saveScreenshots(&sheet, QStringLiteral("large-text-form")));
    QVERIFY2(clippedTexts(&sheet).isEmpty(), qPrintable(clippedTexts(&sheet).join(u'\n'))); // the dark appearance draws the same sizes
}

void TextSizeTest::cardGridFitsLargeText()
{
    ApplicationFont large(1.5);
    SignedIn session;
    session.service().on(
        "GET", QStringLiteral("workspace/projects"),
        FakeReply::envelope(JSON::object({{"list", JSON::array({projectRow(1, QStringLiteral("春日物语"), 12, "active"),
                                                                projectRow(2, QStringLiteral("Spring Tales"), 2, "production"),
                                                                projectRow(3, QStringLiteral("秋风"), 24, "completed")})}})));
    session.service().on("GET", QStringLiteral("workspace/options"), FakeReply::envelope(options));
    ProjectsView view(session.context());
    view.resize(980, 640);
    view.show();
    QVERIFY(StoreFixture::waitFor([&view] { return view.page()->loaded(); }));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TestEnvironment::settleLayouts();
    QCOMPARE(view.cards().size(), 3);
    // The cards' texts grew with the application font.
    QCOMPARE(view.cards()[0]->findChild<QLabel *>(QStringLiteral("projectEpisodes"))->font().pixelSize(),
             Fonts::footnote().pixelSize());
    QCOMPARE(Fonts::footnote().pixelSize(), 17); // 11 raised by half
    QVERIFY2(clippedTexts(&view).isEmpty(), qPrintable(clippedTexts(&view).join(u'\n')));
    QVERIFY(saveScreenshots(&view, QStringLiteral("large-text-projects")));
}

MIRAVEL_TEST_MAIN(TextSizeTest, QApplication)
#include "tst_TextSize.moc"
