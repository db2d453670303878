/*
 * Renders one page of sample controls and saves a picture of it in the light and in the dark
 * appearance. gallery() builds the widget tree once, fed by a loader that answers without network
 * or delay, and the test then switches the theme under that same tree, so the second picture also
 * shows how existing widgets restyle. Icon labels hold finished pixmaps and are redrawn after each
 * switch, before the page is grabbed. Only the window's exposure, one background pixel and the
 * saving are checked; the rest of the picture is for the eye.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/AdaptiveGrid.h"
#include "ui/kit/theme/Artwork.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/BrandLogo.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/theme/Icons.h"
#include "ui/kit/controls/Pill.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Theme.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/theme/Tone.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

namespace {

// Reports no system preference, so the detector gives the same answer on every machine; the test
// sets both appearances itself.
class NoPreference final : public ColorSchemeDetector {
public:
    std::optional<bool> prefersDark() const override { return std::nullopt; }
};

// Answers every address at once with a generated picture, "fail" addresses with a failure
// and "slow" ones never.
class InstantLoader final : public ImageLoader {
public:
    // The callback runs before load() returns. Words are matched anywhere in the address and
    // "slow" is tested first, so an address holding both words gets no answer.
    void load(const QString &address, QObject *, Callback done) override
    {
        if (address.contains(u"slow"))
            return;
        if (address.contains(u"fail")) {
            done(QImage());
            return;
        }
        QImage image(320, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 320, 200);
        gradient.setColorAt(0, QColor(0x2F, 0x7D, 0x0E));
        gradient.setColorAt(1, QColor(0xFF, 0xC2, 0x6B));
        painter.fillRect(image.rect(), gradient);
        done(image);
    }
};

// Adding an item to the layout makes box its parent, whatever parent it was created with. The
// caller still has to place the returned box in a layout.
QWidget *row(QWidget *parent, const QList<QWidget *> &items)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget *item : items)
        layout->addWidget(item);
    // The stretch takes the spare width, which keeps the items together at the left.
    layout->addStretch(1);
    return box;
}

// The page has no parent, so the caller owns it. The thumbnails are handed the loader as a plain
// pointer, so keep it alive as long as the page.
QWidget *gallery(ImageLoader *loader)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("gallery"));
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    // The margin also keeps controls away from the top left corner, where the test samples the
    // background.
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("控件一览"), page);
    title->setFont(Fonts::title2());
    Tones::apply(title, Tone::text);
    layout->addWidget(row(page, {new BrandLogo(true, 32, page), new BrandLogo(false, 32, page), title}));

    auto *disabledPrimary = new ActionButton(QStringLiteral("不可用"), QStringLiteral("sparkles"), false, page);
    disabledPrimary->setEnabled(false);
    auto *disabledSecondary = new SecondaryButton(QStringLiteral("不可用"), false, page);
    disabledSecondary->setEnabled(false);
    layout->addWidget(row(page, {new ActionButton(QStringLiteral("开始生成"), QStringLiteral("sparkles"), false, page),
                                 new ActionButton(QStringLiteral("确认"), {}, false, page), disabledPrimary,
                                 new SecondaryButton(QStringLiteral("取消"), false, page), disabledSecondary}));
    layout->addWidget(new ActionButton(QStringLiteral("新建创作"), QStringLiteral("square.and.pencil"), true, page));

    QList<QWidget *> badges;
    for (const QString value : {"failed", "approved", "processing", "pending", "draft", ""})
        badges << new StatusBadge(value, page);
    badges << new Pill(QStringLiteral("已提交 · 生成中 42%"), Brand::warning, page)
           << new Pill(QStringLiteral("制作完成"), Brand::green, page);
    layout->addWidget(row(page, badges));

    const QList<ChipTabs::Item> chips = {{"all", "全部"}, {"roles", "角色"}, {"scenes", "场景"}, {"props", "道具"}};
    layout->addWidget(new ChipTabs(chips, QStringLiteral("roles"), true, page));
    layout->addWidget(new ChipTabs(chips, QStringLiteral("all"), false, page));

    auto *card = new SurfaceCard(8, page);
    auto *cardTitle = new QLabel(QStringLiteral("第 1 集 · 初遇"), card);
    cardTitle->setFont(Fonts::headline());
    Tones::apply(cardTitle, Tone::text);
    auto *blurb = new ElidedLabel(QStringLiteral("雨夜的便利店里，两个陌生人因为一把伞相识，却不知道彼此早已在另一座城市擦肩而过。"
                                                 "故事从这里开始，一直讲到很久以后的那个夏天。"),
                                  2, card);
    blurb->setFont(Fonts::callout());
    Tones::apply(blurb, Tone::soft);
    card->content()->addWidget(cardTitle);
    card->content()->addWidget(blurb);
    card->content()->addWidget(new ErrorText(QStringLiteral("请求超时，请检查网络后重试"), card));
    layout->addWidget(card);

    // Four cells of 120 with three gaps of 12 need 516 pixels, within the 672 that a 720 wide page
    // leaves between its margins.
    auto *grid = new QWidget(page);
    auto *thumbs = new AdaptiveGrid(120, 12, grid);
    // The addresses choose the loader's answer: "a.png" gets the picture, "fail.png" a null image
    // and "slow.png" nothing. The thumbnail without an address matches neither word, so the loader
    // would send it a picture if asked.
    thumbs->addWidget(new Thumbnail(loader, QStringLiteral("https://media.example.com/a.png"), 16.0 / 9, false,
                                    Thumbnail::ContentMode::fill, grid));
    thumbs->addWidget(new Thumbnail(loader, QString(), 16.0 / 9, false, Thumbnail::ContentMode::fill, grid));
    thumbs->addWidget(new Thumbnail(loader, QStringLiteral("https://media.example.com/fail.png"), 16.0 / 9, false,
                                    Thumbnail::ContentMode::fill, grid));
    thumbs->addWidget(new Thumbnail(loader, QStringLiteral("https://media.example.com/slow.png"), 16.0 / 9, false,
                                    Thumbnail::ContentMode::fit, grid));
    layout->addWidget(grid);

    QList<QWidget *> icons;
    for (const QString name : {"sparkles", "film.stack", "photo.on.rectangle.angled", "folder", "bubble.left",
                               "square.and.arrow.up", "checkmark.circle.fill", "play.circle.fill", "gearshape",
                               "network", "crown", "safari", "person.crop.circle", "magnifyingglass"}) {
        auto *icon = new QLabel(page);
        // Passing false picks the light colour, which is baked into the pixmap.
        icon->setPixmap(Icons::pixmap(name, Brand::soft.resolve(false), 20));
        // retintIcons() reads the icon's name back from here; a label without it would keep its
        // light colour in the dark picture.
        icon->setObjectName(name);
        icons << icon;
    }
    layout->addWidget(row(page, icons));
    layout->addWidget(new EmptyState(QStringLiteral("暂无项目"), QStringLiteral("点击右上角的按钮新建一个短剧项目"),
                                     QStringLiteral("folder"), page));
    auto *art = new QLabel(page);
    art->setPixmap(Artwork::pixmap(QStringLiteral("LoginArt"), QSize(240, 180)));
    layout->addWidget(art);
    layout->addStretch(1);
    return page;
}

// Icon labels take their colour at creation; repaint them for the current mode.
void retintIcons(QWidget *page)
{
    // The search has to be recursive, because row() moved the icons into a box of their own. It
    // also finds the other labels, which the name test below passes over.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (Icons::exists(label->objectName()))
            label->setPixmap(Icons::pixmap(label->objectName(), Brand::soft.resolve(label), 20));
    }
}

} // namespace

class KitGalleryTest final : public QObject {
    Q_OBJECT
private slots:
    void screenshots();
};

void KitGalleryTest::screenshots()
{
    // Locals are destroyed in reverse order, so the page goes first, while the loader and the
    // theme still exist.
    Theme theme(std::make_unique<NoPreference>());
    InstantLoader loader;
    std::unique_ptr<QWidget> page(gallery(&loader));
    page->resize(720, 1100);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    for (const auto &[appearance, name] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
        // The theme comes before the icons, whose colour is resolved from the mode in force at
        // that moment.
        theme.apply(appearance);
        retintIcons(page.get());
        // Runs the event loop for 50 ms so that queued restyling and repaint events are handled
        // before the grab.
        QTest::qWait(50);
        TestEnvironment::settleLayouts(); // restyled rows settle their layout before the picture
        // Pixel (2, 2) of the shot lies inside the 24 pixel margin, also on a scaled display,
        // where the margin only covers more pixels. A mismatch ends the test before this picture
        // is saved.
        const QImage shot = page->grab().toImage();
        // The background follows the mode.
        QCOMPARE(shot.pixelColor(2, 2).rgb(), Brand::canvas.resolve(appearance == Appearance::dark).rgb());
        // The appearance's name keeps the two files apart, as in kit-gallery-light.png; a later
        // run into the same directory overwrites them.
        const QString path = TestEnvironment::outputDir() + QStringLiteral("/kit-gallery-%1.png").arg(QLatin1String(name));
        QVERIFY(shot.save(path));
        qInfo("saved %s", qPrintable(path));
    }
}

// Widgets need a QApplication. The moc output is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
MIRAVEL_TEST_MAIN(KitGalleryTest, QApplication)
#include "tst_KitGallery.moc"
