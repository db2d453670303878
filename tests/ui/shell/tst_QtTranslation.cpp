/*
 * Checks that Qt's own texts turn Chinese while a QtTranslation object exists and return to
 * English once it is destroyed. The probes are widgets whose texts come from Qt itself: a line
 * edit's context menu and a tab bar's scroll buttons. Each probe is built anew, because the texts
 * are looked up when the widget or menu is made.
 */
#include "support/TestEnvironment.h"

#include "ui/shell/QtTranslation.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

QStringList contextMenuTexts()
{
    // The caller owns the menu. Declared after the field, it is destroyed first, while the field
    // its actions work on still exists.
    QLineEdit field;
    field.setText(QStringLiteral("文字"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &text : texts)
        if (text.contains(part))
            return true;
    return false;
}

// One of several accepted spellings ("|"-separated): Qt's catalogue writes the older 撤消 for 撤销.
bool anyContainsOneOf(const QStringList &texts, const QString &parts)
{
    // With "撤销|撤消", a menu holding only 撤消 passes on the second part. An empty part would match
    // every text, so the list must not contain one.
    for (const QString &part : parts.split(u'|'))
        if (anyContains(texts, part))
            return true;
    return false;
}

} // namespace

class TestQtTranslation final : public QObject {
    Q_OBJECT

private slots:
    void qtTextsReadInChinese_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("undo") << "Undo" << QStringLiteral("撤销|撤消");
        QTest::newRow("paste") << "Paste" << QStringLiteral("粘贴");
        QTest::newRow("select all") << "Select All" << QStringLiteral("全选");
    }

    void qtTextsReadInChinese()
    {
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // Without this check, a process already running in Chinese would let the later ones pass
        // without the translation doing anything.
        QVERIFY(anyContains(contextMenuTexts(), english)); // Qt's own language before
        {
            QtTranslation translation;
            QVERIFY2(translation.isLoaded(), "Qt's zh_CN translation is not installed");
            // The menu is created again inside the scope, since one made earlier would keep its
            // English texts.
            const QStringList texts = contextMenuTexts();
            QVERIFY2(anyContainsOneOf(texts, chinese), qPrintable(texts.join(u'|')));
            QVERIFY2(!anyContains(texts, english), qPrintable(texts.join(u'|')));
        }
        // Removed with its owner.
        QVERIFY(anyContains(contextMenuTexts(), english));
    }

    void tabScrollButtonsAreNamedInChinese()
    {
        // Must come before the tab bar, which names its scroll buttons while it is being
        // constructed.
        QtTranslation translation;
        QTabBar bar;
        bar.setUsesScrollButtons(true);
        for (int i = 0; i < 12; ++i)
            bar.addTab(QStringLiteral("很长的标签 %1").arg(i));
        bar.resize(160, 40);
        bar.show();
        QStringList names;
        for (const QToolButton *button : bar.findChildren<QToolButton *>())
            names.append(button->accessibleName());
        // The check below only looks for a forbidden word, so an empty list would satisfy it
        // without testing anything.
        QVERIFY2(!names.isEmpty(), "no scroll buttons");
        QVERIFY2(!anyContains(names, QStringLiteral("Scroll")), qPrintable(names.join(u'|')));
    }
};

MIRAVEL_TEST_MAIN(TestQtTranslation, QApplication)
#include "tst_QtTranslation.moc"
