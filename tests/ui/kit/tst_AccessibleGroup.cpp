#include "support/TestEnvironment.h"

#include "ui/kit/controls/AccessibleGroup.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using MakeHolder = std::function<QWidget *()>;
Q_DECLARE_METATYPE(MakeHolder)

class AccessibleGroupTest final : public QObject {
    Q_OBJECT

private slots:
    // A card drawn on a frame and the plain widget holding a choice's options both read as a
    // grouping a reader names: the options of "画面比例" are heard as that choice's.
    void readsAsNamedGrouping_data()
    {
        QTest::addColumn<MakeHolder>("make");
        QTest::newRow("card") << MakeHolder([] { return new QFrame; });
        QTest::newRow("options of a choice") << MakeHolder([] { return new QWidget; });
    }

    void readsAsNamedGrouping()
    {
        QFETCH(MakeHolder, make);
        const std::unique_ptr<QWidget> holder(make());
        AccessibleGroup::install(holder.get(), QStringLiteral("画面比例"));
        auto *rows = new QVBoxLayout(holder.get());
        auto *options = new QButtonGroup(holder.get());
        for (const QString &label : {QStringLiteral("16:9"), QStringLiteral("9:16")}) {
            auto *option = new QRadioButton(label, holder.get());
            options->addButton(option);
            rows->addWidget(option);
        }
        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(holder.get());
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("画面比例"));
        QCOMPARE(group->childCount(), 2);
        QCOMPARE(group->child(0)->role(), QAccessible::RadioButton);
    }

    // Marked or not, a widget Qt reads more particularly keeps that reading.
    void leavesOtherReadingsAlone()
    {
        QRadioButton option(QStringLiteral("16:9"));
        AccessibleGroup::install(&option, QStringLiteral("画面比例"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&option)->role(), QAccessible::RadioButton);
    }
};

MIRAVEL_TEST_MAIN(AccessibleGroupTest, QApplication)
#include "tst_AccessibleGroup.moc"
