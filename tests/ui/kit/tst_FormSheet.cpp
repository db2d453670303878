/*
 * Tests forms at two levels: the field rules are called directly with plain values, and whole
 * sheets are built from a form description, operated through their controls or accessible
 * interfaces, and confirmed. A form's submit callback records what it is given, so a test can tell
 * a submission from a refusal and compare the exact values. Two tests grab the sheet as an image
 * and compare its pixels with the brand colours in light and dark, putting the light appearance
 * back at the end. The last test goes through the presenter, where one form takes the place of
 * another.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/access/AccessibleLineField.h"

#include "ui/kit/sheets/FormRules.h"
#include "ui/kit/sheets/FormSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <climits>
#include <optional>
#include <tuple>

namespace {

// Leaves the other members at their defaults; callers turn the result into a choice or multiline
// field by setting those members afterwards.
FormField text(const QString &key, const QString &label, bool required = false, const QString &initial = {})
{
    FormField field;
    field.key = key;
    field.label = label;
    field.required = required;
    field.initial = initial;
    return field;
}

// The field is not marked as required, yet an empty value is still refused, because empty text is
// not a number.
FormField numeric(const QString &key, const QString &label, const QString &initial = {})
{
    FormField field = text(key, label, false, initial);
    field.number = true;
    return field;
}

using Values = QMap<QString, QString>;

// Sums the differences of the three channels, from 0 for equal colours to 765 for black against
// white; alpha is ignored. White against (250, 240, 255) gives 5 + 15 + 0 = 20.
int distance(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The rows [first, last] of `image` between columns `from` and `to` holding a pixel unlike
// `background`; {-1, -1} when there is none.
std::pair<int, int> inkRows(const QImage &image, int from, int to, QColor background)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        // `to` is exclusive, and the width check keeps the scan inside the image when a caller's
        // range reaches past it.
        for (int x = from; x < to && x < image.width(); ++x) {
            // The threshold drops faint edge smoothing: a pixel 20 off in each channel totals 60
            // and does not count, one 21 off totals 63 and does.
            if (distance(image.pixelColor(x, y), background) > 60) {
                if (first < 0)
                    first = y;
                // Overwritten by each inked row, so gaps are spanned: ink in rows 4 and 9 alone
                // gives {4, 9}. One pixel settles a row, hence the break.
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

class FormSheetTest final : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void validation_data();
    void validation();
    void duplicateKeysLastWins();
    void untouchedChoiceKeepsItsInitialValue();
    void choiceOptionsReadAsTheirFieldsGroup();
    void choicesAreDrawnByTheKit_data();
    void choicesAreDrawnByTheKit();
    void fieldsInSectionsHaveNoFrameOfTheirOwn_data();
    void fieldsInSectionsHaveNoFrameOfTheirOwn();
    void validConfirmSubmitsOnceAndCloses();
    void textSetByAReaderIsSaved_data();
    void textSetByAReaderIsSaved();
    void failedConfirmShowsTheMessage();
    void busyDisablesBothButtons();
    void escapeClosesWithoutSubmitting();
    void newFormReplacesAnOpenOne();
};

// In refused rows the value is only a filler, since the test returns before comparing it.
void FormSheetTest::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("12") << "12" << true << 12.0;
    QTest::newRow("1.5") << "1.5" << true << 1.5;
    // An exponent is accepted: -3 times 10 squared is -300.
    QTest::newRow("-3e2") << "-3e2" << true << -300.0;
    // Blanks around a number are refused rather than trimmed away.
    QTest::newRow("leading blank") << " 12" << false << 0.0;
    QTest::newRow("trailing blank") << "12 " << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("grouping") << "1,000" << false << 0.0;
    QTest::newRow("letters after") << "12abc" << false << 0.0;
    // JSON has no number for NaN or the infinities, so these spellings must be stopped here even
    // though a floating-point parser may accept them.
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("infinity") << "-Infinity" << false << 0.0;
    // Well formed, but beyond the largest double, about 1.8e308; it is refused instead of becoming
    // infinity.
    QTest::newRow("overflow") << "1e400" << false << 0.0;
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
}

void FormSheetTest::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    const FormRules::Outcome outcome = FormRules::evaluate({numeric("n", "集数")}, {{"n", text}});
    if (!accepted) {
        QCOMPARE(outcome.error, QStringLiteral("集数需要填写数字"));
        return;
    }
    QVERIFY(outcome.error.isEmpty());
    // The typed text has to arrive as a JSON number, not as a string holding digits.
    QVERIFY(outcome.values[u"n"].isNumber());
    QCOMPARE(outcome.values.number(u"n").value(), value);
}

void FormSheetTest::validation_data()
{
    QTest::addColumn<QList<FormField>>("fields");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("body");
    const QList<FormField> nameOnly = {text("name", "空间名称", true)};
    QTest::newRow("blank required") << nameOnly << Values{{"name", "  "}} << "请填写空间名称" << QByteArray();
    // Tabs and line breaks count as blank just as spaces do.
    QTest::newRow("line breaks only") << nameOnly << Values{{"name", "\n\t "}} << "请填写空间名称" << QByteArray();
    QTest::newRow("missing value") << nameOnly << Values{} << "请填写空间名称" << QByteArray();
    // Trimming serves only to decide whether a value is blank; an accepted value keeps the blanks
    // the user typed.
    QTest::newRow("untrimmed") << nameOnly << Values{{"name", " a "}} << QString()
                               << QByteArray(R"({"name":" a "})");
    // The numeric field stands first on purpose. With both fields wrong, the missing title is
    // still the one reported, so required fields are checked across the whole form before any
    // number is.
    const QList<FormField> mixed = {numeric("count", "数量"), text("title", "标题", true)};
    QTest::newRow("required before numeric") << mixed << Values{{"count", "x"}, {"title", ""}}
                                             << "请填写标题" << QByteArray();
    QTest::newRow("then numeric") << mixed << Values{{"count", "x"}, {"title", "t"}}
                                  << "数量需要填写数字" << QByteArray();
    // A key absent from the values is treated as empty text, and being optional does not excuse a
    // numeric field from holding a number.
    QTest::newRow("optional numeric empty") << QList<FormField>{numeric("n", "时长")} << Values{}
                                            << "时长需要填写数字" << QByteArray();
    QTest::newRow("both fine") << mixed << Values{{"count", "12"}, {"title", "t"}} << QString()
                               << QByteArray(R"({"count":12,"title":"t"})");
    // An optional text left empty is still sent, as an empty string, rather than left out of the
    // body.
    QTest::newRow("optional empty text") << QList<FormField>{text("note", "备注")} << Values{{"note", ""}}
                                         << QString() << QByteArray(R"({"note":""})");
}

void FormSheetTest::validation()
{
    QFETCH(QList<FormField>, fields);
    QFETCH(Values, values);
    QFETCH(QString, error);
    QFETCH(QByteArray, body);
    const FormRules::Outcome outcome = FormRules::evaluate(fields, values);
    QCOMPARE(outcome.error, error);
    // Refused rows carry an empty body that means nothing, so only accepted ones are compared.
    if (error.isEmpty())
        QCOMPARE(outcome.values.serialized(), body);
}

// Both fields share one key. The initial values keep "7" over "first", and evaluating then writes
// the key twice, once as text and once as a number. The unquoted 7 in the result shows that the
// later field decides the type as well as the value.
void FormSheetTest::duplicateKeysLastWins()
{
    const QList<FormField> fields = {text("name", "名称", false, "first"), numeric("name", "编号", "7")};
    const QMap<QString, QString> values = FormRules::initialValues(fields);
    QCOMPARE(values.value("name"), QStringLiteral("7"));
    const FormRules::Outcome outcome = FormRules::evaluate(fields, values);
    QCOMPARE(outcome.values.serialized(), QByteArray(R"({"name":7})"));
}

void FormSheetTest::untouchedChoiceKeepsItsInitialValue()
{
    // The initial value is deliberately not one of the choices offered below, so no option can
    // stand for it.
    FormField ratio = text("ratio", "画面比例", true, "21:9");
    ratio.choices = {{"16:9", "横屏"}, {"9:16", "竖屏"}};
    JSON submitted;
    NativeForm form;
    form.title = QStringLiteral("设置");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {ratio};
    // Captures the local by reference, so `submitted` must outlive the sheets built from this
    // form; both sheets write to it.
    form.submit = [&submitted](JSON values) { submitted = values; };
    FormSheet sheet(form);
    for (QRadioButton *option : sheet.findChildren<QRadioButton *>())
        QVERIFY(!option->isChecked());
    // With no option checked, the sheet must neither report the required field as missing nor fall
    // back to the first choice.
    sheet.submit();
    QCOMPARE(submitted.text(u"ratio"), QStringLiteral("21:9"));

    // A new sheet is needed because a sheet submits only once; the form itself can be reused.
    FormSheet again(form);
    // Options are found by an object name made of the field's key and the option's value.
    auto *portrait = again.findChild<QRadioButton *>(QStringLiteral("choice_ratio_9:16"));
    QVERIFY(portrait);
    portrait->click();
    again.submit();
    QCOMPARE(submitted.text(u"ratio"), QStringLiteral("9:16"));
}

// A reader hears the options of each choice as a group named by the choice's label.
void FormSheetTest::choiceOptionsReadAsTheirFieldsGroup()
{
    FormField ratio = text("ratio", "画面比例", true, "16:9");
    ratio.choices = {{"16:9", "横屏"}, {"9:16", "竖屏"}};
    FormField style = text("styleId", "画面风格");
    style.choices = {{"a", "写实"}, {"b", "动漫"}, {"c", "水墨"}};
    NativeForm form;
    form.title = QStringLiteral("视觉设置");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {ratio, style};
    FormSheet sheet(form);
    for (const auto &[key, label, options] : {std::tuple{"ratio", "画面比例", 2}, std::tuple{"styleId", "画面风格", 3}}) {
        auto *list = sheet.findChild<QWidget *>(QStringLiteral("field_") + key);
        QVERIFY(list);
        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(list);
        QVERIFY(group);
        QCOMPARE(group->role(), QAccessible::Grouping);
        // The labels in the tuples are plain char pointers holding non-ASCII text, so they are
        // converted from UTF-8 explicitly.
        QCOMPARE(group->text(QAccessible::Name), QString::fromUtf8(label));
        // An exact count, so any extra child in the group, such as a label, would fail here.
        QCOMPARE(group->childCount(), options);
        QCOMPARE(group->child(0)->role(), QAccessible::RadioButton);
    }
}

// The options of a form are the kit's own marks in both appearances: an unchecked ring that
// stands off its card, the accent for the chosen one, each centred on its text's line.
void FormSheetTest::choicesAreDrawnByTheKit_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void FormSheetTest::choicesAreDrawnByTheKit()
{
    QFETCH(bool, dark);
    Theme theme(nullptr);
    // Applied before the sheet is built. The sheet takes no theme argument, so it picks the
    // appearance up from shared state.
    theme.apply(dark ? Appearance::dark : Appearance::light);
    FormField ratio = text("ratio", "画面比例", true, "16:9");
    ratio.choices = {{"16:9", "横屏"}, {"9:16", "竖屏"}};
    NativeForm form;
    form.title = QStringLiteral("新建项目");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {ratio};
    FormSheet sheet(form);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // One picture serves both options. Widget positions are used directly as pixel positions
    // below, which relies on a device pixel ratio of 1.
    const QImage shot = sheet.grab().toImage();
    const QColor card = Brand::panel.resolve(dark);
    const QColor accent = Brand::accentFill.resolve(dark);
    for (const char *value : {"16:9", "9:16"}) {
        auto *option = sheet.findChild<QRadioButton *>(QStringLiteral("choice_ratio_") + QLatin1String(value));
        QVERIFY(option);
        const bool checked = option->isChecked();
        QCOMPARE(checked, QByteArray(value) == "16:9");
        const QRect box(option->mapTo(&sheet, QPoint(0, 0)), option->size());
        const QImage row = shot.copy(box);
        // Two columns in from the right edge, at mid height, the card must show through unchanged:
        // the option paints no background of its own.
        QCOMPARE(row.pixelColor(row.width() - 2, row.height() / 2).rgb(), card.rgb());
        // Describes the option to its style as a paint would, with its state, rectangle and text,
        // so that the style returns the rectangles it really uses for the mark and the label.
        const QStyleOptionButton probe = [option] {
            QStyleOptionButton o;
            o.initFrom(option);
            o.text = option->text();
            return o;
        }();
        const QRect mark = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &probe, option);
        const QRect label = option->style()->subElementRect(QStyle::SE_RadioButtonContents, &probe, option);
        // QRect::right() is the last column inside the rectangle while the scan's end is
        // exclusive, hence the + 1.
        const auto [markTop, markBottom] = inkRows(row, mark.left(), mark.right() + 1, card);
        const auto [textTop, textBottom] = inkRows(row, label.left(), label.right() + 1, card);
        // Needed before the centring check: if neither were drawn, both would be {-1, -1} and
        // would pass as perfectly aligned.
        QVERIFY(markTop >= 0 && textTop >= 0);
        // Top plus bottom is twice the centre, which avoids halves. A mark in rows 4-19 gives 23
        // and text in rows 5-17 gives 22; a difference of up to 2 means the centres lie within one
        // pixel.
        QVERIFY2(qAbs((markTop + markBottom) - (textTop + textBottom)) <= 2,
                 qPrintable(QStringLiteral("mark %1-%2, text %3-%4").arg(markTop).arg(markBottom).arg(textTop).arg(textBottom)));
        // The strongest contrast shows that even an unchecked ring can be seen against the card.
        // The accent, matched within a small tolerance for smoothing, must appear on the checked
        // option and must be absent from the other.
        int strongest = 0;
        bool accentShown = false;
        for (int y = markTop; y <= markBottom; ++y) {
            for (int x = mark.left(); x <= mark.right(); ++x) {
                strongest = qMax(strongest, distance(row.pixelColor(x, y), card));
                accentShown = accentShown || distance(row.pixelColor(x, y), accent) < 24;
            }
        }
        QVERIFY2(strongest > 120, qPrintable(QString::number(strongest)));
        QCOMPARE(accentShown, checked);
    }
    // Undoes the dark run, so that later tests do not start from its appearance.
    theme.apply(Appearance::light);
}

// A section's card is its field's surface: the field inside draws no frame or fill of its own,
// so the form reads as one box per field, not a box in a box.
void FormSheetTest::fieldsInSectionsHaveNoFrameOfTheirOwn_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void FormSheetTest::fieldsInSectionsHaveNoFrameOfTheirOwn()
{
    QFETCH(bool, dark);
    Theme theme(nullptr);
    theme.apply(dark ? Appearance::dark : Appearance::light);
    FormField name = text("name", "项目名称", true);
    FormField story = text("story", "故事梗概");
    story.multiline = true;
    FormField ratio = text("ratio", "画面比例", true, "16:9");
    ratio.choices = {{"16:9", "横屏"}, {"9:16", "竖屏"}};
    NativeForm form;
    form.title = QStringLiteral("新建项目");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {name, story, ratio};
    FormSheet sheet(form);
    // A fixed size, so that the saved pictures of both appearances have the same layout.
    sheet.resize(640, 620);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const QImage shot = sheet.grab().toImage();
    // Saved before the pixel checks, so a picture is there to look at when one of them fails.
    QVERIFY(shot.save(QStringLiteral("%1/form-sheet-%2.png")
                          .arg(TestEnvironment::outputDir(), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    const QColor card = Brand::panel.resolve(dark);
    // Covers the single-line and the multiline editor; the choice field is in the form but is not
    // probed.
    for (const char *key : {"name", "story"}) {
        auto *field = sheet.findChild<QWidget *>(QStringLiteral("field_") + QLatin1String(key));
        QVERIFY(field);
        const QRect box(field->mapTo(&sheet, QPoint(0, 0)), field->size());
        // Probes the middle of each side, one pixel inside the field: with a left edge at 20, the
        // first point is at column 21. The colours must be equal to the card exactly, so even a
        // faint frame or fill fails.
        for (const QPoint edge : {QPoint(box.left() + 1, box.center().y()), QPoint(box.center().x(), box.top() + 1),
                                  QPoint(box.right() - 1, box.center().y()), QPoint(box.center().x(), box.bottom() - 1)})
            QCOMPARE(shot.pixelColor(edge).rgb(), card.rgb());
    }
    theme.apply(Appearance::light);
}

void FormSheetTest::validConfirmSubmitsOnceAndCloses()
{
    QWidget window;
    window.show();
    int calls = 0;
    JSON submitted;
    NativeForm form;
    form.title = QStringLiteral("新建项目");
    form.confirmLabel = QStringLiteral("创建");
    form.message = QStringLiteral("项目创建后可以在设置中修改。");
    FormField body = text("description", "简介");
    body.multiline = true;
    form.fields = {text("name", "项目名称", true), body, numeric("episodes", "集数", "10")};
    form.submit = [&](JSON values) {
        ++calls;
        submitted = values;
    };
    // On the heap because the sheet deletes itself when closed; a sheet on the stack would then be
    // destroyed twice.
    auto *sheet = new FormSheet(form, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("field_name")), QStringLiteral("Rain"));
    sheet->findChild<QPlainTextEdit *>(QStringLiteral("field_description"))->setPlainText(QStringLiteral("第一行\n第二行"));
    // Deletion on close is deferred to the event loop, so after the click the sheet may be hidden
    // but still alive. The checks below accept either state.
    QPointer<FormSheet> guard = sheet;
    QPushButton *confirm = sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirm"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(calls, 1);
    // Keys come out in alphabetical order, not in the order of the fields. The untouched episodes
    // field contributes its initial "10" as a number, and the line break in the description is
    // kept, escaped.
    QCOMPARE(submitted.serialized(), QByteArray(R"({"description":"第一行\n第二行","episodes":10,"name":"Rain"})"));
    QVERIFY(!guard || !guard->isVisible());
    // While the object still exists, another confirmation must not reach the callback a second
    // time.
    if (guard)
        guard->submit(); // a late second confirmation
    QCOMPARE(calls, 1);
}

// A screen reader or a dictation tool writes a field through its accessible reading, not with
// keys: the form saves and checks what the field then holds, as it does typed text.
void FormSheetTest::textSetByAReaderIsSaved_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("submitted"); // empty: refused as missing
    // Numbered from 0 in this order, and the test's switch uses the bare numbers: 0 to 3 are the
    // accessible routes and 4 falls to its default. Reordering the names would run the wrong edit
    // for a row.
    enum { value, replaced, inserted, deleted, plain };
    QTest::newRow("value set") << QStringLiteral("Old") << int(value) << QStringLiteral("AT Nick");
    QTest::newRow("value set in an empty form") << QString() << int(value) << QStringLiteral("AT Nick");
    QTest::newRow("text replaced") << QStringLiteral("Old") << int(replaced) << QStringLiteral("AT Nick");
    // An offset past the end is taken as the end, so the new text follows "Old".
    QTest::newRow("text inserted at a far offset") << QStringLiteral("Old") << int(inserted) << QStringLiteral("OldAT Nick");
    QTest::newRow("text deleted") << QStringLiteral("Old") << int(deleted) << QString();
    QTest::newRow("set by the program") << QStringLiteral("Old") << int(plain) << QStringLiteral("AT Nick");
}

void FormSheetTest::textSetByAReaderIsSaved()
{
    QFETCH(QString, initial);
    QFETCH(int, how);
    QFETCH(QString, submitted);
    // Must come before a field is first asked for its accessible interface, because Qt caches the
    // interface it makes for an object.
    AccessibleLineField::installForAll();
    QWidget window;
    window.show();
    // Optional, so that "never submitted" stays distinct from any submitted value.
    std::optional<JSON> values;
    NativeForm form;
    form.title = QStringLiteral("修改昵称");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {text("nickname", "昵称", true, initial)};
    form.submit = [&](JSON given) { values = given; };
    auto *sheet = new FormSheet(form, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QPointer<FormSheet> guard = sheet;
    auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("field_nickname"));
    QAccessibleInterface *reading = QAccessible::queryAccessibleInterface(field);
    QVERIFY(reading && reading->editableTextInterface());
    const QString nick = QStringLiteral("AT Nick");
    switch (how) {
    case 0:
        reading->setText(QAccessible::Value, nick);
        break;
    case 1:
        // Covers the whole text: for "Old" the range runs from 0 to 3, for an empty field it would
        // be 0 to 0.
        reading->editableTextInterface()->replaceText(0, reading->textInterface()->characterCount(), nick);
        break;
    case 2:
        reading->editableTextInterface()->insertText(INT_MAX, nick);
        break;
    case 3:
        // An end of -1 stands for the end of the text, so this empties the field.
        reading->editableTextInterface()->deleteText(0, -1);
        break;
    default:
        field->setText(nick);
    }
    // The edit has to reach the field itself first; only then does the confirmation below say
    // something about the form.
    QCOMPARE(field->text(), submitted.isEmpty() ? QString() : submitted);
    // Return in the field confirms the form, so the sheet gets no other sign that its text has
    // changed.
    QTest::keyClick(field, Qt::Key_Return);
    if (submitted.isEmpty()) {
        QVERIFY(!values);
        QVERIFY(guard && guard->isVisible());
        QVERIFY(!guard->error().isEmpty());
        // A refused sheet stays open, so the test has to close it itself.
        guard->close();
        return;
    }
    QVERIFY(values);
    QCOMPARE(values->text(u"nickname"), submitted);
}

void FormSheetTest::failedConfirmShowsTheMessage()
{
    int calls = 0;
    NativeForm form;
    form.title = QStringLiteral("修改昵称");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {text("nickname", "昵称", true)};
    form.submit = [&](JSON) { ++calls; };
    FormSheet sheet(form);
    sheet.open();
    // The required nickname is still empty, so the callback is not reached and the sheet stays
    // open with the message instead.
    sheet.submit();
    QCOMPARE(calls, 0);
    QCOMPARE(sheet.error(), QStringLiteral("请填写昵称"));
    QVERIFY(sheet.isVisible());
    QVERIFY(sheet.findChild<QWidget *>(QStringLiteral("formError"))->isVisible());
}

void FormSheetTest::busyDisablesBothButtons()
{
    int calls = 0;
    NativeForm form;
    form.title = QStringLiteral("重命名");
    form.confirmLabel = QStringLiteral("保存");
    // Filled in from the start, so the form is valid and only the busy state can hold a
    // confirmation back.
    form.fields = {text("name", "名称", true, "旧名")};
    form.submit = [&](JSON) { ++calls; };
    FormSheet sheet(form);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.setBusy(true);
    auto *confirm = sheet.findChild<QPushButton *>(QStringLiteral("sheetConfirm"));
    auto *cancel = sheet.findChild<QPushButton *>(QStringLiteral("sheetCancel"));
    QVERIFY(!confirm->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Escape goes to the dialog rather than to a button, so disabling the two buttons would not be
    // enough to stop it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QCOMPARE(calls, 0);
    QVERIFY(sheet.isVisible());
    // The attempts made while busy must not have used up the sheet's one submission: the next
    // click brings the count from 0 to 1.
    sheet.setBusy(false);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QCOMPARE(calls, 1);
}

void FormSheetTest::escapeClosesWithoutSubmitting()
{
    int calls = 0;
    NativeForm form;
    form.title = QStringLiteral("重命名");
    form.confirmLabel = QStringLiteral("保存");
    form.fields = {text("name", "名称", true, "旧名")};
    form.submit = [&](JSON) { ++calls; };
    FormSheet sheet(form);
    // Connected before the sheet opens, so that no finish is missed; a count of exactly 1 also
    // rules out a doubled signal.
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(calls, 0);
}

void FormSheetTest::newFormReplacesAnOpenOne()
{
    QWidget window;
    window.show();
    SheetPresenter presenter(&window);
    std::optional<NativeForm> state;
    int cleared = 0;
    // Plays the part of the owner of the form state: it stores the form, then hands the presenter
    // its id as text, a factory with its own copy of the form, and a callback that clears the
    // state.
    const auto present = [&](NativeForm form) {
        state = form;
        presenter.present(form.id.toString(), [form](QWidget *parent) { return new FormSheet(form, parent); },
                          [&] { state.reset(); ++cleared; });
    };
    NativeForm first;
    first.title = QStringLiteral("A");
    first.fields = {text("name", "名称", false, "甲")};
    present(first);
    auto *sheetA = qobject_cast<FormSheet *>(presenter.current());
    // This edit belongs to the first sheet and must not show up in the one that replaces it.
    sheetA->setValue(QStringLiteral("name"), QStringLiteral("edited"));
    NativeForm second = first; // same shape, new identity
    // The copy carries the first form's id along with everything else, so it needs a new one to
    // count as another form.
    second.id = QUuid::createUuid();
    second.title = QStringLiteral("B");
    present(second);
    auto *sheetB = qobject_cast<FormSheet *>(presenter.current());
    QVERIFY(sheetB != sheetA);
    // The new sheet starts from the form's initial value, not from the text edited in the old one.
    QCOMPARE(sheetB->value(QStringLiteral("name")), QStringLiteral("甲"));
    QVERIFY(sheetB->error().isEmpty());
    // Replacing a sheet is not a dismissal. Were the old sheet's callback to run here, it would
    // wipe the state, which by now holds the second form.
    QCOMPARE(cleared, 0);
    sheetB->reject();
    // Dismissing the current sheet clears the state, and does so once although two sheets were
    // presented.
    QCOMPARE(cleared, 1);
    QVERIFY(!state);
}

MIRAVEL_TEST_MAIN(FormSheetTest, QApplication)
#include "tst_FormSheet.moc"
