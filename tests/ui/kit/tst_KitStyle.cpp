#include "support/TestEnvironment.h"

#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/theme/Appearance.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QTest>

#include <functional>

using MakeButton = std::function<QAbstractButton *(QWidget *host)>;
Q_DECLARE_METATYPE(MakeButton)

namespace {

// Whether the button's style draws anything for Qt's focus frame over its face.
bool drawsFocusFrame(QAbstractButton *button)
{
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionFocusRect option;
    option.initFrom(button);
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange; // reached with Tab
    option.rect = button->rect().adjusted(4, 4, -4, -4);
    button->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, button);
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

// How much the label darkens (or lightens) a chip: the sum over its inner area, clear of the
// outline, of each pixel's difference from the chip's own fill.
double ink(const QImage &shot, const QRect &chip)
{
    const QRect inner = chip.adjusted(10, 6, -10, -6);
    const int fill = qGray(shot.pixel(chip.left() + 8, chip.center().y()));
    double sum = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            sum += qAbs(qGray(shot.pixel(x, y)) - fill);
    return sum;
}

} // namespace

class KitStyleTest final : public QObject {
    Q_OBJECT
private slots:
    // A focused kit button shows the kit's ring only: Qt's frame around its text is not drawn.
    // A button the kit does not style keeps Qt's frame, its only focus mark.
    void focusFrameOnlyWhereNoRing_data()
    {
        QTest::addColumn<MakeButton>("make");
        QTest::addColumn<bool>("frame");
        QTest::newRow("primary") << MakeButton([](QWidget *host) -> QAbstractButton * {
            return new ActionButton(QStringLiteral("确认生成"), {}, false, host);
        }) << false;
        QTest::newRow("secondary") << MakeButton([](QWidget *host) -> QAbstractButton * {
            return new SecondaryButton(QStringLiteral("取消"), false, host);
        }) << false;
        QTest::newRow("chip") << MakeButton([](QWidget *host) -> QAbstractButton * {
            auto *tabs = new ChipTabs({{"all", "全部"}, {"roles", "角色"}}, QStringLiteral("all"), false, host);
            return tabs->chip(QStringLiteral("roles"));
        }) << false;
        QTest::newRow("alert button") << MakeButton([](QWidget *host) -> QAbstractButton * {
            auto *box = new QDialogButtonBox(host);
            return box->addButton(QStringLiteral("退出登录"), QDialogButtonBox::AcceptRole);
        }) << false;
        QTest::newRow("plain") << MakeButton([](QWidget *host) -> QAbstractButton * {
            return new QPushButton(QStringLiteral("普通"), host);
        }) << true;
    }

    void focusFrameOnlyWhereNoRing()
    {
        QFETCH(MakeButton, make);
        QFETCH(bool, frame);
        Theme theme(nullptr);
        theme.apply(Appearance::light);
        QWidget host;
        QAbstractButton *button = make(&host);
        host.resize(300, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        QCOMPARE(drawsFocusFrame(button), frame);
    }

    // Among grey chips the chosen one is told from the others by more than its faint fill: the
    // same label carries clearly more ink on it, in both appearances.
    void chosenGreyChipStandsOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void chosenGreyChipStandsOut()
    {
        QFETCH(bool, dark);
        Theme theme(nullptr);
        theme.apply(dark ? Appearance::dark : Appearance::light);
        QWidget host;
        auto *tabs = new ChipTabs({{"a", "角色场景"}, {"b", "角色场景"}}, QStringLiteral("a"), false, &host);
        host.resize(320, 60);
        tabs->setGeometry(10, 10, 300, tabs->sizeHint().height());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        TestEnvironment::settleLayouts();
        const QImage shot = host.grab().toImage();
        const auto area = [&](const char *key) {
            QAbstractButton *chip = tabs->chip(QString::fromLatin1(key));
            return QRect(chip->mapTo(&host, QPoint(0, 0)), chip->size());
        };
        const double ratio = ink(shot, area("a")) / ink(shot, area("b"));
        qInfo("ink ratio %.2f", ratio);
        QVERIFY2(ratio > 1.85, qPrintable(QString::number(ratio)));
        theme.apply(Appearance::light);
    }
};

MIRAVEL_TEST_MAIN(KitStyleTest, QApplication)
#include "tst_KitStyle.moc"
