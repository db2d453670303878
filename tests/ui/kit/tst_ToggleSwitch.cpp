#include "support/TestEnvironment.h"

#include "ui/kit/controls/ToggleSwitch.h"
#include "ui/kit/theme/Appearance.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

QColor trackColour(ToggleSwitch &toggle)
{
    const QImage shot = toggle.grab().toImage();
    const QRect track = toggle.trackRect();
    // Inside the track, clear of the knob at either end.
    return shot.pixelColor(track.center().x(), track.top() + 3);
}

} // namespace

class ToggleSwitchTest final : public QObject {
    Q_OBJECT
private slots:
    // A switch is a check box to assistive technologies, named by its label, and its state is
    // the one a click, the space bar or the program gives it.
    void stateAndAccessibility()
    {
        QWidget host;
        auto *toggle = new ToggleSwitch(QStringLiteral("生成音效"), &host);
        host.resize(300, 60);
        toggle->setGeometry(10, 10, 280, toggle->sizeHint().height());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy toggled(toggle, &QAbstractButton::toggled);

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(toggle);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::CheckBox);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("生成音效"));
        QVERIFY(accessible->state().checkable);
        QVERIFY(!accessible->state().checked);

        QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(20, toggle->height() / 2)); // on the label
        QVERIFY(toggle->isChecked());
        QVERIFY(accessible->state().checked);
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center());
        QVERIFY(!toggle->isChecked());
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggled.size(), 3);

        toggle->setEnabled(false);
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center());
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggled.size(), 3);
        QVERIFY(accessible->state().disabled);
    }

    // The track is the accent while on and a grey that stands off the panel while off, in both
    // appearances; the switch sits at the trailing edge of its row.
    void drawnInBothAppearances_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void drawnInBothAppearances()
    {
        QFETCH(bool, dark);
        Theme theme(nullptr);
        theme.apply(dark ? Appearance::dark : Appearance::light);
        ToggleSwitch toggle(QStringLiteral("固定镜头"));
        toggle.resize(320, toggle.sizeHint().height());
        QCOMPARE(toggle.trackRect().right(), toggle.width() - 1 - 3);

        toggle.setChecked(true);
        QCOMPARE(trackColour(toggle).rgb(), Brand::accentFill.resolve(dark).rgb());
        toggle.setChecked(false);
        const QColor off = trackColour(toggle);
        const QColor panel = Brand::panel.resolve(dark);
        const int distance = qAbs(off.red() - panel.red()) + qAbs(off.green() - panel.green())
                             + qAbs(off.blue() - panel.blue());
        QVERIFY2(distance > 90, qPrintable(off.name()));
        theme.apply(Appearance::light);
    }
};

MIRAVEL_TEST_MAIN(ToggleSwitchTest, QApplication)
#include "tst_ToggleSwitch.moc"
