#pragma once

// A shown window holding one of each kind of object a screen reader reads in the application: a
// one-line field, a password field, a read-only field, a multi-line field, a button, a progress bar
// and a grid of seven buttons in three columns (a table whose last row has two holes).
#include "ui/kit/controls/AccessibleCollection.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class ReaderTargets final {
public:
    static constexpr int columns = 3;
    static constexpr int items = 7;

    ReaderTargets()
    {
        auto *layout = new QVBoxLayout(&window);
        field = add<QLineEdit>(layout, QStringLiteral("搜索项目"));
        field->setText(QStringLiteral("hello world"));
        chinese = add<QLineEdit>(layout, QStringLiteral("名称"));
        chinese->setText(QStringLiteral("雾城导演"));
        password = add<QLineEdit>(layout, QStringLiteral("密码"));
        password->setEchoMode(QLineEdit::Password);
        password->setText(QStringLiteral("secret"));
        readOnly = add<QLineEdit>(layout, QStringLiteral("地址"));
        readOnly->setText(QStringLiteral("https://api.example.com/v1"));
        readOnly->setReadOnly(true);
        area = add<QPlainTextEdit>(layout, QStringLiteral("剧本"));
        area->setPlainText(QStringLiteral("第一行 hello\nsecond line world\n"));
        button = add<QPushButton>(layout, QStringLiteral("确认"));
        button->setText(QStringLiteral("确认"));
        progress = add<QProgressBar>(layout, QStringLiteral("进度"));
        progress->setRange(0, 100);
        progress->setValue(40);
        grid = new QWidget(&window);
        auto *cells = new QGridLayout(grid);
        for (int i = 0; i < items; ++i) {
            auto *item = new QPushButton(QStringLiteral("项目 %1").arg(i), grid);
            cells->addWidget(item, i / columns, i % columns);
            gridItems << item;
        }
        AccessibleCollection::install(grid, AccessibleCollection::forWidgets(grid, [this] { return gridItems; },
                                                                              [] { return columns; }));
        layout->addWidget(grid);
        window.resize(480, 640);
        window.show();
        QTest::qWaitForWindowExposed(&window);
    }

    QAccessibleInterface *reading(QWidget *widget) const { return QAccessible::queryAccessibleInterface(widget); }
    QAccessibleInterface *table() const { return reading(grid); }
    QAccessibleInterface *cell(int index) const { return table()->child(index); }

    // The object a test names: each widget by its member's name, "table", "cell" (the first),
    // "lastCell", "window"; null for any other name.
    QAccessibleInterface *named(const QString &name) const
    {
        const QList<std::pair<const char *, QWidget *>> widgets = {
            {"field", field},   {"chinese", chinese}, {"password", password}, {"readOnly", readOnly},
            {"area", area},     {"button", button},   {"progress", progress}, {"table", grid},
            {"window", const_cast<QWidget *>(&window)}};
        for (const auto &[widgetName, widget] : widgets) {
            if (name == QLatin1String(widgetName))
                return reading(widget);
        }
        if (name == u"cell")
            return cell(0);
        if (name == u"lastCell")
            return cell(items - 1);
        return nullptr;
    }

    QWidget window;
    QLineEdit *field;
    QLineEdit *chinese;
    QLineEdit *password;
    QLineEdit *readOnly;
    QPlainTextEdit *area;
    QPushButton *button;
    QProgressBar *progress;
    QWidget *grid;
    QList<QWidget *> gridItems;

private:
    template <typename Widget>
    Widget *add(QVBoxLayout *layout, const QString &name)
    {
        auto *widget = new Widget(&window);
        widget->setAccessibleName(name);
        layout->addWidget(widget);
        return widget;
    }
};
