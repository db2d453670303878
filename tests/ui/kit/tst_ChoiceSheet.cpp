/*
 * Drives a sheet that offers a list of keyed choices, with an optional automatic row in front
 * whose key is empty. The tests read the rows through their choiceKey property and a child label
 * that marks the current choice. Picking a row must hand its key to the callback once and finish
 * the dialog.
 */
#include "support/TestEnvironment.h"

#include "ui/kit/sheets/ChoiceSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Returns the keys of the marked rows in row order. A mark counts by its presence as a child,
// visible or not.
QStringList checkedKeys(const ChoiceSheet &sheet)
{
    QStringList keys;
    for (QAbstractButton *row : sheet.rows()) {
        if (row->findChild<QLabel *>(QStringLiteral("checkmark")))
            keys << row->property("choiceKey").toString();
    }
    return keys;
}

const QList<ChoiceSheet::Choice> ratios = {{"16:9", "横屏 16:9"}, {"9:16", "竖屏 9:16"}};

} // namespace

class ChoiceSheetTest final : public QObject {
    Q_OBJECT
private slots:
    void automaticRowFirst();
    void checkMark_data();
    void checkMark();
    void pickCallsBackOnceAndCloses();
};

void ChoiceSheetTest::automaticRowFirst()
{
    ChoiceSheet sheet(QStringLiteral("画面比例"), ratios, QString(), QStringLiteral("自动"), [](QString) {});
    QCOMPARE(sheet.rows().size(), 3);
    QCOMPARE(sheet.rows().first()->property("choiceKey").toString(), QString());
    QCOMPARE(sheet.rows().first()->accessibleName(), QStringLiteral("自动"));
    // A list holding one empty key is not an empty list: the empty selection marks the automatic
    // row.
    QCOMPARE(checkedKeys(sheet), QStringList{QString()});
    QVERIFY(sheet.rows().first()->isChecked());
    QCOMPARE(sheet.navigationTitle(), QStringLiteral("画面比例"));

    // Without an automatic label no extra row exists, so the same empty selection marks nothing.
    ChoiceSheet plain(QStringLiteral("画面比例"), ratios, QString(), std::nullopt, [](QString) {});
    QCOMPARE(plain.rows().size(), 2);
    QVERIFY(checkedKeys(plain).isEmpty());
}

void ChoiceSheetTest::checkMark_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("known") << "9:16" << QStringList{"9:16"};
    QTest::newRow("unknown") << "4:3" << QStringList{};
    // The value differs from a known key by a trailing space, which is enough for no row to be
    // marked, the automatic one included.
    QTest::newRow("case differs") << "16:9 " << QStringList{};
}

void ChoiceSheetTest::checkMark()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, checked);
    ChoiceSheet sheet(QStringLiteral("画面比例"), ratios, selected, QStringLiteral("自动"), [](QString) {});
    QCOMPARE(checkedKeys(sheet), checked);
}

void ChoiceSheetTest::pickCallsBackOnceAndCloses()
{
    // Declared before the sheet, so the reference held by the callback outlives it.
    QStringList picked;
    ChoiceSheet sheet(QStringLiteral("画面比例"), ratios, QStringLiteral("16:9"), QStringLiteral("自动"),
                      [&picked](QString key) { picked << key; });
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QTest::mouseClick(sheet.rows().first(), Qt::LeftButton);
    QCOMPARE(picked, QStringList{QString()});
    QCOMPARE(finished.count(), 1);
    QVERIFY(!sheet.isVisible());
    // QAbstractButton::click() also works on a hidden button, so closing the sheet would not by
    // itself prevent a second callback.
    sheet.rows().at(1)->click(); // nothing more once picked
    QCOMPARE(picked.size(), 1);
}

MIRAVEL_TEST_MAIN(ChoiceSheetTest, QApplication)
#include "tst_ChoiceSheet.moc"
