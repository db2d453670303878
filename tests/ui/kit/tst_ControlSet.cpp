/*
 * Tests the small controls of the kit one by one: badges, chips, buttons, pickers, icons, layouts
 * and labels. Most cases build a control, change it through its setters or real clicks, and read
 * back its properties, signals or geometry. Where looks matter, the control is grabbed into an
 * image and its pixels are compared with the brand colours of the applied appearance. The label
 * tests at the end compare a control that has already laid out or painted its text with a fresh
 * one given the same change, so that text kept from before the change is caught.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/AddButton.h"
#include "ui/kit/controls/AdaptiveGrid.h"
#include "ui/kit/controls/AspectBox.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/BrandLogo.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/controls/ShapedLine.h"
#include "ui/kit/theme/Icons.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SegmentedPicker.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"
#include "ui/kit/controls/StatusBadge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

// The expected badge colour is a column of a data table, which needs the type in the meta-type
// system.
Q_DECLARE_METATYPE(BrandColor)

class ControlSetTest final : public QObject {
    Q_OBJECT
private slots:
    void statusBadgeFamilies_data();
    void statusBadgeFamilies();
    void statusBadgeHiddenWhenEmpty();
    void chipSelection();
    void chipClickReportsAgain();
    void addButtonShapes_data();
    void addButtonShapes();
    void segmentedPickerLooksTheSameInAnyHolder_data();
    void segmentedPickerLooksTheSameInAnyHolder();
    void disabledButtonsEmitNothing_data();
    void disabledButtonsEmitNothing();
    void actionLabelIsHeavierThanBodyText();
    void emptyStateDetail();
    void brandLogoAccessibility();
    void errorTextIsSelectable();
    void iconsCoverTheSymbolNames();
    void adaptiveColumns_data();
    void adaptiveColumns();
    void adaptiveGridPlacesItems();
    void aspectBoxFits();
    void elidedLabelLines();
    void elidedLabelFollowsEveryChange_data();
    void elidedLabelFollowsEveryChange();
    void shapedLineDrawsAsDrawText_data();
    void shapedLineDrawsAsDrawText();
    void labelsPaintWhatTheyHoldAfterEveryChange_data();
    void labelsPaintWhatTheyHoldAfterEveryChange();
};

// Known words map to one of three colour families and a translated label.
void ControlSetTest::statusBadgeFamilies_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<BrandColor>("family");
    QTest::addColumn<QString>("label");
    QTest::newRow("failed") << "failed" << Brand::danger << "失败";
    QTest::newRow("rejected") << "rejected" << Brand::danger << "已驳回";
    QTest::newRow("completed") << "completed" << Brand::green << "已完成";
    QTest::newRow("approved") << "approved" << Brand::green << "已通过";
    QTest::newRow("active") << "active" << Brand::green << "进行中";
    QTest::newRow("pending") << "pending" << Brand::warning << "待处理";
    QTest::newRow("processing") << "processing" << Brand::warning << "生成中";
    // A word that is not known falls into the warning family and is shown as it came. Matching is
    // case-sensitive, so the capitalised word of the next row counts as unknown too.
    QTest::newRow("unknown word") << "draft" << Brand::warning << "draft";
    QTest::newRow("capital Failed") << "Failed" << Brand::warning << "Failed";
}

void ControlSetTest::statusBadgeFamilies()
{
    QFETCH(QString, value);
    QFETCH(BrandColor, family);
    QFETCH(QString, label);
    StatusBadge badge(value);
    // The colour is compared unresolved, so no appearance has to be applied first.
    QCOMPARE(badge.color(), family);
    QCOMPARE(badge.text(), label);
}

void ControlSetTest::statusBadgeHiddenWhenEmpty()
{
    QWidget window;
    auto *badge = new StatusBadge(QString(), &window);
    window.show();
    // The window is already shown, so the badge must have hidden itself. isVisible() would be
    // false for any child of a hidden window and prove nothing.
    QVERIFY(!badge->isVisible());
    // No show() call follows: setting a value has to bring the badge back by itself, and an empty
    // value has to hide it again.
    badge->setValue(QStringLiteral("completed"));
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->text(), QStringLiteral("已完成"));
    badge->setValue(QString());
    QVERIFY(!badge->isVisible());
}

void ControlSetTest::chipSelection()
{
    // A selection that matches no key is accepted and leaves every chip unchecked.
    ChipTabs tabs({{"all", "全部"}, {"roles", "角色"}, {"scenes", "场景"}}, QStringLiteral("missing"));
    for (const QString key : {"all", "roles", "scenes"})
        QVERIFY(!tabs.chip(key)->isChecked());
    tabs.setSelection(QStringLiteral("roles"));
    QVERIFY(tabs.chip(QStringLiteral("roles"))->isChecked());
    // The chip property holds the state as text: "off" when not selected, otherwise "accent" or
    // "neutral" depending on setAccent().
    QCOMPARE(tabs.chip(QStringLiteral("roles"))->property("chip").toString(), QStringLiteral("accent"));
    QCOMPARE(tabs.chip(QStringLiteral("all"))->property("chip").toString(), QStringLiteral("off"));
    tabs.setAccent(false);
    QCOMPARE(tabs.chip(QStringLiteral("roles"))->property("chip").toString(), QStringLiteral("neutral"));
    // Exact comparison.
    tabs.setSelection(QStringLiteral("Roles"));
    // The key differs in its first letter, so the old chip loses its check and no other gains one.
    QVERIFY(!tabs.chip(QStringLiteral("roles"))->isChecked());
}

// A picker in a toolbar and one in a page's content are the same control: neither the font
// of the widget that holds it nor the appearance changes its text size or height.
void ControlSetTest::segmentedPickerLooksTheSameInAnyHolder_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void ControlSetTest::segmentedPickerLooksTheSameInAnyHolder()
{
    QFETCH(bool, dark);
    Theme theme(nullptr);
    theme.apply(dark ? Appearance::dark : Appearance::light);
    QList<int> heights;
    QList<QFont> fonts;
    // Three holders with different fonts. Their pickers would differ in size if the font were
    // inherited.
    for (const QFont &holderFont : {Fonts::title(), Fonts::body(), Fonts::footnote()}) {
        QWidget holder;
        holder.setFont(holderFont);
        // Declared after the holder, so it is destroyed first and leaves the holder's child list.
        // In the opposite order the holder would try to delete an object on the stack.
        SegmentedPicker picker({{"a", "剧集"}, {"b", "设定"}, {"c", "播放"}}, QStringLiteral("a"), &holder);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // Both numbers go into one list, so a segment must also be exactly as tall as the whole
        // picker asks to be.
        heights << picker.segment(QStringLiteral("a"))->height() << picker.sizeHint().height();
        for (const char *key : {"a", "b", "c"})
            fonts << picker.segment(QString::fromLatin1(key))->font();
    }
    for (int height : heights)
        QCOMPARE(height, heights.first());
    for (const QFont &font : fonts) {
        // QFont reports -1 for whichever unit was not used to set the size, so comparing both also
        // checks that the size was set in the same unit.
        QCOMPARE(font.pixelSize(), Fonts::callout().pixelSize());
        QCOMPARE(font.pointSizeF(), Fonts::callout().pointSizeF());
    }
    // Ends in the light appearance whichever row ran.
    theme.apply(Appearance::light);
}

// The one "add" control: the same accent and "+" whether it is a bare circle or carries a title,
// in both appearances; a bare one says what it adds to assistive technologies.
void ControlSetTest::addButtonShapes_data()
{
    // An empty title asks for the bare circle. A width of -1 in the size column means that the
    // width depends on the title.
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QSize>("size");
    QTest::newRow("circle, light") << "" << false << QSize(40, 40);
    QTest::newRow("circle, dark") << "" << true << QSize(40, 40);
    QTest::newRow("titled, light") << "新建" << false << QSize(-1, 32);
    QTest::newRow("titled, dark") << "新建" << true << QSize(-1, 32);
}

void ControlSetTest::addButtonShapes()
{
    QFETCH(QString, title);
    QFETCH(bool, dark);
    QFETCH(QSize, size);
    Theme theme(nullptr);
    theme.apply(dark ? Appearance::dark : Appearance::light);
    QWidget holder;
    AddButton add(title, QStringLiteral("创建素材"), &holder);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // No layout manages the button, so it has to be given its preferred size by hand.
    add.resize(add.sizeHint());
    // The spoken name is the second argument in both shapes, not the visible title.
    QCOMPARE(add.accessibleName(), QStringLiteral("创建素材"));
    QCOMPARE(add.height(), size.height());
    // The title's width depends on the font in use, so a titled button is only required to leave
    // more than 16 pixels beside its text.
    if (size.width() > 0)
        QCOMPARE(add.width(), size.width());
    else
        QVERIFY(add.width() > add.fontMetrics().horizontalAdvance(title) + 16);
    const QImage shot = add.grab().toImage();
    const QColor green = Brand::green.resolve(dark);
    // The accent fills the shape to its ends.
    QCOMPARE(shot.pixelColor(add.height() / 2, 4).rgb(), green.rgb());
    // Half the height in from either end is where a fully rounded end meets the straight edge. For
    // a titled button 32 high the two samples are at x = 16, y = 4 and at x = width - 16, y = 27.
    // On the circle both fall on the vertical centre line.
    QCOMPARE(shot.pixelColor(add.width() - add.height() / 2, add.height() - 5).rgb(), green.rgb());
    // The "+" is drawn in the canvas colour.
    const QColor canvas = Brand::canvas.resolve(dark);
    // Scans the middle row from the left until one pixel has exactly the canvas colour; blended
    // edge pixels do not count.
    bool glyph = false;
    for (int x = 0; x < shot.width() && !glyph; ++x)
        glyph = shot.pixelColor(x, add.height() / 2).rgb() == canvas.rgb();
    QVERIFY(glyph);
    add.setEnabled(false);
    // Once disabled, the shape is filled with the chip colour instead of the accent.
    QCOMPARE(add.grab().toImage().pixelColor(add.height() / 2, 4).rgb(), Brand::chip.resolve(dark).rgb());
    theme.apply(Appearance::light);
}

void ControlSetTest::chipClickReportsAgain()
{
    ChipTabs tabs({{"all", "全部"}, {"roles", "角色"}}, QStringLiteral("all"));
    tabs.resize(300, 40);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QSignalSpy chosen(&tabs, &ChipTabs::chosen);
    QSignalSpy changed(&tabs, &ChipTabs::selectionChanged);
    // Clicking the chip that is already selected still emits chosen, but not selectionChanged. A
    // page can so react to a repeated click without taking it for a change.
    QTest::mouseClick(tabs.chip(QStringLiteral("all")), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("all"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(tabs.chip(QStringLiteral("all"))->isChecked()); // still selected after the toggle
    QTest::mouseClick(tabs.chip(QStringLiteral("roles")), Qt::LeftButton);
    QCOMPARE(tabs.selection(), QStringLiteral("roles"));
    // The second click moves the selection, which adds the one and only change signal, and the
    // chip left behind is unchecked.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!tabs.chip(QStringLiteral("all"))->isChecked());
}

// Qt Test pairs this table with disabledButtonsEmitNothing() by name; the slot in between does not
// use it.
void ControlSetTest::disabledButtonsEmitNothing_data()
{
    QTest::addColumn<bool>("primary");
    QTest::newRow("ActionButton") << true;
    QTest::newRow("SecondaryButton") << false;
}

// The label of an action capsule, enabled or not, is drawn in a face heavier than body text,
// also where the family has no medium face: a disabled one's muted label then still reads as a
// button's, not as a field's placeholder.
void ControlSetTest::actionLabelIsHeavierThanBodyText()
{
    ActionButton button(QStringLiteral("下载全部分镜"), {}, true);
    button.setEnabled(false);
    // The face drawn, not the weight asked for (which QFontInfo reports back as it is).
    QVERIFY2(QFontInfo(button.font()).styleName() != QFontInfo(Fonts::body()).styleName(),
             qPrintable(QFontInfo(button.font()).styleName()));
}

void ControlSetTest::disabledButtonsEmitNothing()
{
    QFETCH(bool, primary);
    QWidget window;
    // The two classes are siblings, so the conditional operator needs one side cast to the common
    // base. The window owns whichever button is made.
    QPushButton *button = primary ? static_cast<QPushButton *>(new ActionButton(QStringLiteral("创建"), QStringLiteral("plus"), false, &window))
                                  : new SecondaryButton(QStringLiteral("取消"), false, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &QPushButton::clicked);
    button->setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    // Space is what presses a focused button from the keyboard, so both input paths are tried.
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 0);
    button->setEnabled(true);
    // The same click on the enabled button must count. Without this, a click that never reached
    // the button would also give the zero above.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // The two classes are told apart by the kitButton property.
    QCOMPARE(button->property("kitButton").toString(), primary ? QStringLiteral("primary") : QStringLiteral("secondary"));
}

void ControlSetTest::emptyStateDetail()
{
    QWidget window;
    auto *state = new EmptyState(QStringLiteral("暂无项目"), QString(), QStringLiteral("folder"), &window);
    window.show();
    // The inner labels are reached by their object names, which must stay as they are.
    auto *detail = state->findChild<QLabel *>(QStringLiteral("emptyDetail"));
    auto *symbol = state->findChild<QLabel *>(QStringLiteral("emptySymbol"));
    // An empty detail text hides its label rather than leaving a blank line, and setting a text
    // later shows it again.
    QVERIFY(!detail->isVisible());
    QVERIFY(symbol->isVisible());
    QVERIFY(!symbol->pixmap().isNull());
    state->setDetail(QStringLiteral("点击右上角新建"));
    QVERIFY(detail->isVisible());
}

void ControlSetTest::brandLogoAccessibility()
{
    BrandLogo withName(true, 32);
    BrandLogo markOnly(false, 32);
    QCOMPARE(withName.accessibleName(), QStringLiteral("Miravel"));
    // The mark without its name must still announce the brand to a screen reader.
    QCOMPARE(markOnly.accessibleName(), QStringLiteral("Miravel"));
    QCOMPARE(markOnly.sizeHint(), QSize(32, 32));
    // More than the 32 pixels of the mark and 8 beyond it: the name takes up room as well.
    QVERIFY(withName.sizeHint().width() > 32 + 8);
}

void ControlSetTest::errorTextIsSelectable()
{
    ErrorText error(QStringLiteral("请求超时，请检查网络后重试"));
    // Selectable text lets a user copy the message.
    QVERIFY(error.textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(error.property("tone").toString(), QStringLiteral("danger"));
}

void ControlSetTest::iconsCoverTheSymbolNames()
{
    // Each name here must yield a drawable symbol, so a name added to the interface is worth
    // adding to this list.
    const QStringList names = {
        "arrow.clockwise", "arrow.right", "bag", "bubble.left", "checkmark", "checkmark.circle.fill", "chevron.left",
        "chevron.right", "chevron.up.chevron.down", "circle", "clock.arrow.circlepath", "crown", "doc.text",
        "ellipsis.circle", "exclamationmark.triangle", "film", "film.stack", "folder", "folder.fill", "gearshape",
        "iphone", "laptopcomputer.and.iphone", "link", "magnifyingglass", "music.note", "network", "paperclip",
        "pencil", "person.crop.circle", "person.fill", "person.text.rectangle", "photo", "photo.on.rectangle",
        "photo.on.rectangle.angled", "photo.stack", "play.circle", "play.circle.fill", "play.fill", "plus",
        "rectangle.portrait.and.arrow.right", "safari", "slider.horizontal.3", "sparkles", "square.and.arrow.up",
        "square.and.pencil", "square.stack.3d.up", "video"};
    for (const QString &name : names) {
        const QPixmap pixmap = Icons::pixmap(name, QColor(0x2F, 0x7D, 0x0E), 24, 1);
        QVERIFY2(!pixmap.isNull(), qPrintable(name));
        // Tinted: every drawn pixel has the colour asked for.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // A pixmap can be non-null and still blank; this records that at least one solid pixel was
        // seen.
        bool drawn = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Only opaque pixels are compared. Partly covered ones at the edges can lose
                // precision when converted from premultiplied alpha.
                if (pixel.alpha() == 255) {
                    drawn = true;
                    QCOMPARE(pixel.rgb(), QColor(0x2F, 0x7D, 0x0E).rgb());
                }
            }
        }
        QVERIFY2(drawn, qPrintable(name));
    }
    // Has to come before the call that warns. The text must match exactly, and the test fails if
    // the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "Icons: no symbol named no.such.symbol");
    QVERIFY(Icons::symbol(QStringLiteral("no.such.symbol"), Qt::black, 16).isNull());
}

void ControlSetTest::adaptiveColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // minimum 140, gap 12
    QTest::newRow("narrow") << 100 << 1;
    // n columns need n * 140 + (n - 1) * 12 pixels. Two need 280 + 12 = 292, so 291 still gives
    // one; four need 560 + 36 = 596, so 595 still gives three.
    QTest::newRow("one") << 291 << 1;
    QTest::newRow("two exactly") << 292 << 2;
    QTest::newRow("three") << 444 << 3;
    QTest::newRow("three at most") << 595 << 3;
    QTest::newRow("four") << 596 << 4;
    // The count never drops below one here, even when not a single column fits.
    QTest::newRow("zero") << 0 << 1;
}

void ControlSetTest::adaptiveColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(AdaptiveGrid::columnCount(width, 140, 12), columns);
}

void ControlSetTest::adaptiveGridPlacesItems()
{
    QWidget host;
    auto *grid = new AdaptiveGrid(140, 12, &host);
    QList<QWidget *> items;
    for (int i = 0; i < 5; ++i) {
        auto *item = new QWidget(&host);
        // The second item is taller than the rest, so the height of the first row differs from
        // that of its other items.
        item->setFixedHeight(i == 1 ? 90 : 50);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(item);
        items << item;
    }
    // 444 is exactly three columns and two gaps: 3 * 140 + 2 * 12.
    host.resize(444, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Three columns of 140; the first row as tall as its tallest item.
    QCOMPARE(items[0]->geometry(), QRect(0, 0, 140, 50));
    // The third column starts after two columns and two gaps: 2 * (140 + 12) = 304.
    QCOMPARE(items[2]->geometry().left(), 304);
    // The fourth item wraps to the second row, below the 90 pixels of the tallest item and one
    // gap. The first item keeps its own height of 50.
    QCOMPARE(items[3]->geometry().top(), 90 + 12);
    // The last row has two items of 50 and no gap after it, so the total is 152.
    QCOMPARE(grid->heightForWidth(444), 90 + 12 + 50);
}

void ControlSetTest::aspectBoxFits()
{
    // The height is the limit: 100 high at ratio 2 gives a width of 200, and the 200 left over are
    // split evenly, 100 on each side.
    QCOMPARE(AspectBox::fitted(QSize(400, 100), 2), QRect(100, 0, 200, 100));
    // Here the width is the limit: 200 by 200, with 100 above and below.
    QCOMPARE(AspectBox::fitted(QSize(200, 400), 1), QRect(0, 100, 200, 200));
    AspectBox box(16.0 / 9, new QWidget);
    // 320 / (16 / 9) = 180.
    QCOMPARE(box.heightForWidth(320), 180);
    box.resize(320, 400);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The box is taller than it needs to be, so the content is centred: (400 - 180) / 2 = 110.
    QCOMPARE(box.content()->geometry(), QRect(0, 110, 320, 180));
}

void ControlSetTest::elidedLabelLines()
{
    ElidedLabel label(QStringLiteral("一段很长很长的介绍文字，会被折成好几行来显示，超过的部分用省略号表示。"), 2);
    const QFontMetrics metrics(label.font());
    // Room for eight characters plus two pixels to spare, measured in the label's own font so that
    // the wrapping does not depend on the font installed.
    const int width = metrics.horizontalAdvance(QStringLiteral("一段很长很长的介")) + 2;
    const QStringList lines = label.lines(width);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.last().endsWith(u'…'));
    QVERIFY(label.isElided(width));
    // The ellipsis has to fit as well: text is removed to make room for it instead of letting it
    // run past the width.
    QVERIFY(metrics.horizontalAdvance(lines.last()) <= width);
    QCOMPARE(label.heightForWidth(width), 2 * metrics.lineSpacing());

    label.setText(QStringLiteral("短"));
    // The same width is asked again after the text changed, so lines kept for that width must have
    // been dropped.
    QCOMPARE(label.lines(width), QStringList{QStringLiteral("短")});
    QVERIFY(!label.isElided(width));

    // A hard break counts as a line end.
    label.setText(QStringLiteral("第一行\n第二行\n第三行"));
    label.setMaximumLines(2);
    // Each line easily fits into 400 pixels. The text is cut because it has three lines and two
    // are allowed, and the ellipsis goes on the second.
    const QStringList broken = label.lines(400);
    QCOMPARE(broken.size(), 2);
    QCOMPARE(broken.first(), QStringLiteral("第一行"));
    QVERIFY(broken.last().endsWith(u'…'));
}

void ControlSetTest::elidedLabelFollowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("font") << QStringLiteral("font");
    QTest::newRow("maximum lines") << QStringLiteral("lines");
}

// The lines a label keeps for its width follow whatever changes them, at that same width.
void ControlSetTest::elidedLabelFollowsEveryChange()
{
    QFETCH(QString, change);
    const QString text = QStringLiteral("一段很长很长的介绍文字，会被折成好几行来显示，超过的部分用省略号表示。");
    ElidedLabel label(text, 2);
    const int width = QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("一段很长很长的介")) + 2;
    label.resize(width, 200); // its own width, which it lays out for its tooltip too
    // Asking once makes the label work out its lines before anything changes.
    const QStringList before = label.lines(width);
    QCOMPARE(label.heightForWidth(width), 2 * QFontMetrics(label.font()).lineSpacing());

    // Receives the same change without having been asked for its lines, so it has nothing old to
    // give back.
    ElidedLabel fresh(text, 2);
    if (change == u"text") {
        label.setText(QStringLiteral("短"));
        fresh.setText(QStringLiteral("短"));
    } else if (change == u"font") {
        QFont larger = label.font();
        // A larger font at an unchanged width moves the line breaks, so a label that checked the
        // width alone would return the old ones.
        larger.setPointSizeF(larger.pointSizeF() * 1.5);
        label.setFont(larger);
        fresh.setFont(larger);
    } else {
        label.setMaximumLines(4);
        fresh.setMaximumLines(4);
    }
    QCOMPARE(label.lines(width), fresh.lines(width));
    // Guards the comparison above: if the change made no difference to the lines, stale ones would
    // pass unnoticed.
    QVERIFY(label.lines(width) != before);
    // The height follows the new number of lines and the new font, with one line as the minimum.
    QCOMPARE(label.heightForWidth(width),
             qMax<int>(1, int(fresh.lines(width).size())) * QFontMetrics(fresh.font()).lineSpacing());
}

void ControlSetTest::shapedLineDrawsAsDrawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("rectHeight"); // 0: the font's line spacing
    QTest::addColumn<bool>("rightToLeft");
    const QString chinese = QStringLiteral("第 123 个作品：雨夜里的便利店");
    // The horizontal and vertical flags are stored as an int for the table and turned back into
    // Qt::Alignment when drawing.
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    const int centre = int(Qt::AlignCenter);
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("chinese, left") << chinese << 13 << left << 0 << false;
    QTest::newRow("chinese, centred") << chinese << 12 << centre << 0 << false;
    QTest::newRow("chinese, right, tall") << chinese << 15 << right << 30 << false;
    QTest::newRow("latin, centred, odd size") << QStringLiteral("Hello, world … ygq") << 11 << centre << 0 << false;
    // drawText clips what sticks out of its rectangle unless told otherwise, so the shaped line
    // has to be cut at the same place. The next row does the same for the width.
    QTest::newRow("taller than its rectangle") << chinese << 17 << left << 12 << false;
    QTest::newRow("wider than its rectangle") << chinese + chinese << 14 << centre << 0 << false;
    QTest::newRow("top") << QStringLiteral("已完成") << 13 << int(Qt::AlignLeft | Qt::AlignTop) << 30 << false;
    // In a right-to-left layout AlignLeft means the leading side, so drawText puts this text at
    // the right.
    QTest::newRow("right to left, left") << QStringLiteral("已完成") << 13 << left << 0 << true;
    // Nothing is drawn and both images stay white; an empty line must not fail.
    QTest::newRow("empty") << QString() << 13 << centre << 0 << false;
}

// A shaped line lands where QPainter::drawText puts the same text, pixel for pixel, so labels that
// keep their shaped lines look as they did.
void ControlSetTest::shapedLineDrawsAsDrawText()
{
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(int, alignment);
    QFETCH(int, rectHeight);
    QFETCH(bool, rightToLeft);
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    // The rectangle does not start at the origin, so a position that was ignored or applied twice
    // would show up.
    const QRect rect(3, 5, 230, rectHeight > 0 ? rectHeight : QFontMetrics(font).lineSpacing());
    const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    QImage expected(260, 48, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    // The copy shares its pixels until a painter writes to one of the two, which then gets its
    // own.
    QImage actual = expected;
    {
        // The enclosing scope ends the painter before the images are compared.
        QPainter painter(&expected);
        painter.setLayoutDirection(direction);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(rect, alignment, text);
    }
    {
        QPainter painter(&actual);
        painter.setPen(Qt::black);
        // Font and direction are handed to the line when it is shaped, so this painter is set up
        // with nothing but a pen.
        ShapedLine(text, font, &actual, direction).draw(painter, rect, Qt::Alignment(alignment));
    }
    QCOMPARE(actual, expected);
}

void ControlSetTest::labelsPaintWhatTheyHoldAfterEveryChange_data()
{
    QTest::addColumn<QString>("change");
    // The first word of each row chooses the control, the second the change.
    for (const char *change : {"label text", "label font", "label lines", "label width", "label direction",
                               "badge text", "badge font", "badge direction"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Labels keep their text shaped once painted; whatever changes the text's shape paints anew, as a
// label made with the new state would.
void ControlSetTest::labelsPaintWhatTheyHoldAfterEveryChange()
{
    QFETCH(QString, change);
    QFont larger = QApplication::font();
    larger.setPixelSize(19);
    // Rows for the elided label end with the return in this branch; the rest goes on to the badge.
    if (change.startsWith(u"label")) {
        const QString text = QStringLiteral("一段很长很长的介绍文字，会被折成好几行来显示，超过的部分用省略号表示。");
        ElidedLabel label(text, 2);
        // Not grabbed until it has its change, so its lines are shaped once, for the final state.
        ElidedLabel fresh(text, 2);
        label.resize(160, 80);
        fresh.resize(160, 80);
        label.grab(); // shapes the lines at this width
        if (change == u"label text") {
            label.setText(QStringLiteral("短短的一行"));
            fresh.setText(QStringLiteral("短短的一行"));
        } else if (change == u"label font") {
            label.setFont(larger);
            fresh.setFont(larger);
        } else if (change == u"label lines") {
            label.setMaximumLines(4);
            fresh.setMaximumLines(4);
        } else if (change == u"label width") {
            // The text stays the same; the new width alone must lead to new line breaks.
            label.resize(220, 80);
            fresh.resize(220, 80);
        } else {
            label.setLayoutDirection(Qt::RightToLeft);
            fresh.setLayoutDirection(Qt::RightToLeft);
        }
        QCOMPARE(label.grab().toImage(), fresh.grab().toImage());
        return;
    }
    StatusBadge badge(QStringLiteral("completed"));
    badge.resize(badge.sizeHint());
    // Makes the badge shape its text before the change, as the earlier grab does for the label.
    badge.grab();
    // For the text row the fresh badge starts with the new value, while the other one gets there
    // through setValue().
    StatusBadge fresh(change == u"badge text" ? QStringLiteral("failed") : QStringLiteral("completed"));
    if (change == u"badge text") {
        badge.setValue(QStringLiteral("failed"));
    } else if (change == u"badge font") {
        badge.setFont(larger);
        fresh.setFont(larger);
    } else {
        // The direction changes nothing about the text itself, yet it can change where the line is
        // placed, so it has to lead to a new shape as well.
        badge.setLayoutDirection(Qt::RightToLeft);
        fresh.setLayoutDirection(Qt::RightToLeft);
    }
    badge.resize(120, 40); // wider than either text, so a stale line would sit elsewhere
    fresh.resize(120, 40);
    // Exact equality of the images: one pixel left over from the old state is enough to fail.
    QCOMPARE(badge.grab().toImage(), fresh.grab().toImage());
}

MIRAVEL_TEST_MAIN(ControlSetTest, QApplication)
#include "tst_ControlSet.moc"
