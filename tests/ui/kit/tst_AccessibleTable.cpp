#include "support/TestEnvironment.h"

#include "ui/kit/controls/AccessibleCollection.h"
#include "ui/kit/controls/AdaptiveGrid.h"
#include "ui/kit/controls/LazyGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <climits>
#include <functional>
#include <memory>

namespace {

constexpr int columns = 3;

// One collection of each kind the kit builds, in a shown window three columns wide, with a way
// to change how many items it holds.
class Collection {
public:
    virtual ~Collection() = default;
    virtual QWidget *container() const = 0;
    virtual void setCount(int count) = 0;

    QAccessibleInterface *table() const { return QAccessible::queryAccessibleInterface(container()); }

protected:
    // Three columns of at least 100 fit in 360 (the grids' gap is 12).
    static constexpr int minimumColumn = 100;
    static constexpr int width = 360;

    void show(QWidget *content)
    {
        m_window.setFixedSize(width, 600);
        m_window.setWidgetResizable(true);
        m_window.setFrameShape(QFrame::NoFrame);
        m_window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_window.setWidget(content);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        TestEnvironment::settleLayouts();
    }

    QScrollArea m_window;
};

// Cards in an adaptive grid layout (the project grid, the material picker).
class LayoutCollection final : public Collection {
public:
    LayoutCollection()
    {
        m_host = new QWidget;
        m_grid = new AdaptiveGrid(minimumColumn, 12, m_host);
        AccessibleCollection::installOnLayout(m_grid, 0, [this] { return m_grid->columnsFor(m_host->width()); });
        show(m_host);
    }
    QWidget *container() const override { return m_host; }
    void setCount(int count) override
    {
        while (m_grid->count() > count)
            delete m_grid->takeAt(m_grid->count() - 1)->widget();
        while (m_grid->count() < count)
            m_grid->addWidget(new QPushButton(QStringLiteral("项目 %1").arg(m_grid->count()), m_host));
        AccessibleCollection::changed(m_host);
        TestEnvironment::settleLayouts();
    }

private:
    QWidget *m_host;
    AdaptiveGrid *m_grid;
};

// Tiles built as they come into view (the material library, the asset center).
class LazyCollection final : public Collection {
public:
    LazyCollection()
    {
        m_grid = new LazyGrid(
            minimumColumn, 12, [](QWidget *parent) { return new QPushButton(parent); },
            [](QWidget *tile, const JSON &item) {
                static_cast<QPushButton *>(tile)->setText(item.text(u"name"));
                tile->setFixedHeight(120);
            });
        m_grid->setItemNames([](const JSON &item) { return item.text(u"name"); });
        show(m_grid);
    }
    QWidget *container() const override { return m_grid; }
    void setCount(int count) override
    {
        QList<JSON> items;
        for (int i = 0; i < count; ++i)
            items << JSON::object({{"id", JSON(QString::number(i))}, {"name", JSON(QStringLiteral("素材 %1").arg(i))}});
        m_grid->setItems(items);
        TestEnvironment::settleLayouts();
    }

private:
    LazyGrid *m_grid;
};

// A fixed list of widgets shown in columns.
class WidgetCollection final : public Collection {
public:
    WidgetCollection()
    {
        m_host = new QWidget;
        new QVBoxLayout(m_host);
        AccessibleCollection::install(
            m_host, AccessibleCollection::forWidgets(m_host, [this] { return m_widgets; }, [] { return columns; }));
        show(m_host);
    }
    QWidget *container() const override { return m_host; }
    void setCount(int count) override
    {
        while (m_widgets.size() > count)
            delete m_widgets.takeLast();
        while (m_widgets.size() < count) {
            auto *widget = new QPushButton(QStringLiteral("行 %1").arg(m_widgets.size()), m_host);
            m_host->layout()->addWidget(widget);
            m_widgets << widget;
        }
        AccessibleCollection::changed(m_host);
        TestEnvironment::settleLayouts();
    }

private:
    QWidget *m_host;
    QList<QWidget *> m_widgets;
};

using MakeCollection = std::function<std::unique_ptr<Collection>()>;

// The cell the accessibility bus's table calls work on: each of them (IsSelected, the extents,
// the row header) takes the cell interface of whatever cellAt answers without looking, so a
// table must answer a cell with one for every row and column a reader may send.
QAccessibleTableCellInterface *cellForTheBus(QAccessibleInterface *table, int row, int column)
{
    QAccessibleInterface *cell = table->tableInterface()->cellAt(row, column);
    return cell ? cell->tableCellInterface() : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(MakeCollection)

class AccessibleTableTest final : public QObject {
    Q_OBJECT

private slots:
    void everyQuestionGetsAnAnswer_data()
    {
        QTest::addColumn<MakeCollection>("make");
        QTest::addColumn<int>("count");  // items when the reader reads the size
        QTest::addColumn<int>("shrunk"); // items when it asks about cells (-1: unchanged)
        const QList<std::pair<const char *, MakeCollection>> kinds = {
            {"layout", [] { return std::unique_ptr<Collection>(std::make_unique<LayoutCollection>()); }},
            {"lazy", [] { return std::unique_ptr<Collection>(std::make_unique<LazyCollection>()); }},
            {"widgets", [] { return std::unique_ptr<Collection>(std::make_unique<WidgetCollection>()); }},
        };
        for (const auto &[kind, make] : kinds) {
            QTest::addRow("%s: full rows", kind) << make << 6 << -1;
            QTest::addRow("%s: last row partly filled", kind) << make << 7 << -1;
            QTest::addRow("%s: one item of a row", kind) << make << 1 << -1;
            QTest::addRow("%s: shrunk after the count was read", kind) << make << 8 << 2;
            QTest::addRow("%s: emptied after the count was read", kind) << make << 6 << 0;
            QTest::addRow("%s: empty", kind) << make << 0 << -1;
        }
    }

    // Every table question a reader sends through the bus, at each cell, in the holes, past the
    // end and before the start, is answered: a cell it has reads as that cell; any other as an
    // invalid cell at no row or column, which the bus reports as none.
    void everyQuestionGetsAnAnswer()
    {
        QFETCH(MakeCollection, make);
        QFETCH(int, count);
        QFETCH(int, shrunk);
        const std::unique_ptr<Collection> collection = make();
        collection->setCount(count);
        QAccessibleInterface *table = collection->table();
        QVERIFY(table && table->tableInterface());
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->tableInterface()->columnCount(), columns);
        QCOMPARE(table->tableInterface()->rowCount(), (count + columns - 1) / columns);
        QCOMPARE(table->childCount(), count);
        const int rowsRead = table->tableInterface()->rowCount();
        if (shrunk >= 0) {
            collection->setCount(shrunk);
            table = collection->table();
            QVERIFY(table && table->tableInterface());
        }
        const int held = table->childCount();

        const QList<int> rows = {INT_MIN, -2, -1, 0, 1, rowsRead - 1, rowsRead, rowsRead + 1, INT_MAX};
        const QList<int> cols = {INT_MIN, -1, 0, 1, columns - 1, columns, INT_MAX};
        for (int row : rows) {
            for (int column : cols) {
                const QByteArray at = QStringLiteral("(%1, %2)").arg(row).arg(column).toLatin1();
                QAccessibleTableCellInterface *cell = cellForTheBus(table, row, column);
                QVERIFY2(cell, at.constData());
                // IsSelected, GetRowExtentAt, GetColumnExtentAt, GetRowHeader, GetColumnHeader.
                QVERIFY2(!cell->isSelected(), at.constData());
                const bool present = row >= 0 && column >= 0 && column < columns && qint64(row) * columns + column < held;
                QCOMPARE(cell->rowExtent(), present ? 1 : 0);
                QCOMPARE(cell->columnExtent(), present ? 1 : 0);
                QVERIFY(cell->rowHeaderCells().isEmpty());
                QVERIFY(cell->columnHeaderCells().isEmpty());
                // GetAccessibleAt: a cell the table does not have reads as none.
                QAccessibleInterface *reached = table->tableInterface()->cellAt(row, column);
                QCOMPARE(reached->isValid(), present);
                // GetIndexAt.
                QCOMPARE(table->indexOfChild(reached), present ? row * columns + column : -1);
                if (present) {
                    QCOMPARE(cell->rowIndex(), row);
                    QCOMPARE(cell->columnIndex(), column);
                } else {
                    QCOMPARE(cell->rowIndex(), -1);
                    QCOMPARE(cell->columnIndex(), -1);
                }
            }
        }
        // GetRowColumnExtentsAtIndex goes by the index a reader counted, through the cell at its
        // row and column; GetRowAtIndex and GetColumnAtIndex through the child at the index.
        for (int index : {INT_MIN, -columns - 1, -1, 0, 1, count - 1, count, count + 1, count + columns, INT_MAX}) {
            QAccessibleTableCellInterface *cell = cellForTheBus(table, index / columns, index % columns);
            QVERIFY2(cell, qPrintable(QString::number(index)));
            const bool present = index >= 0 && index < held;
            QCOMPARE(cell->rowIndex(), present ? index / columns : -1);
            if (QAccessibleInterface *child = index >= 0 ? table->child(index) : nullptr) {
                QVERIFY(present);
                QVERIFY(child->tableCellInterface());
                QCOMPARE(child->tableCellInterface()->columnIndex(), index % columns);
            } else {
                QVERIFY(!present);
            }
        }
        // The questions about the table as a whole.
        QCOMPARE(table->tableInterface()->rowCount(), (held + columns - 1) / columns);
        QVERIFY(!table->tableInterface()->caption());
        QVERIFY(!table->tableInterface()->summary());
        QCOMPARE(table->tableInterface()->selectedCellCount(), 0);
        for (int line : {-1, 0, rowsRead, INT_MAX}) {
            QVERIFY(!table->tableInterface()->isRowSelected(line));
            QVERIFY(!table->tableInterface()->isColumnSelected(line));
            QVERIFY(table->tableInterface()->rowDescription(line).isEmpty());
            QVERIFY(table->tableInterface()->columnDescription(line).isEmpty());
        }
    }

    // The table outlives nothing: the invalid cell it answers goes with it.
    void missingCellGoesWithItsTable()
    {
        auto collection = std::make_unique<LazyCollection>();
        collection->setCount(4);
        QAccessibleInterface *cell = collection->table()->tableInterface()->cellAt(5, 0);
        const QAccessible::Id id = QAccessible::uniqueId(cell);
        QVERIFY(QAccessible::accessibleInterface(id));
        collection.reset();
        QVERIFY(!QAccessible::accessibleInterface(id));
    }
};

MIRAVEL_TEST_MAIN(AccessibleTableTest, QApplication)

#include "tst_AccessibleTable.moc"
