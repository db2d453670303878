#pragma once

#include "core/JSON.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QList>
#include <QStringList>

#include <functional>

class ChipTabs;
class ImageLoader;
class MaterialCard;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// A multiple choice among a project's reference materials: a search field, category chips and
// a grid of selectable cards; "确认选择" hands the chosen ids to submit and closes. Filters change
// only what is visible, never what is chosen.
class MaterialPickerSheet final : public SheetDialog {
    Q_OBJECT
public:
    MaterialPickerSheet(const QString &title, QList<JSON> materials, const QStringList &selected,
                        std::function<void(QStringList)> submit, ImageLoader *loader, QWidget *parent = nullptr);

    // Rows kept by a category ("all" or a "type") and a case-insensitive name search, in order.
    static QList<JSON> visibleRows(const QList<JSON> &materials, const QString &category, const QString &query);

    // The chosen ids: those of materials in the order of the list, then ids that belong to no
    // material in the order they were given.
    QStringList chosenIds() const;
    void setCategory(const QString &category);
    void setQuery(const QString &query);
    MaterialCard *card(const QString &id) const;

private:
    void toggle(const QString &id);
    void refresh();

    QList<JSON> m_materials;
    QStringList m_chosen; // insertion order; the result order is fixed by chosenIds()
    QString m_category = QStringLiteral("all");
    QString m_query;
    std::function<void(QStringList)> m_submit;
    ChipTabs *m_chips;
    QLineEdit *m_search;
    QScrollArea *m_scroll;
    QLabel *m_empty;
    QLabel *m_count;
    QPushButton *m_clear;
    QList<MaterialCard *> m_cards;
    bool m_submitted = false;
};
