/*
 * Builds one card per material up front and from then on only shows, hides and marks those cards.
 * A click on a card, typed text, a chip or the clear button changes one piece of state (the chosen
 * ids, the query or the category) and then calls refresh(), which works out everything on screen
 * from that state. Confirming passes the chosen ids to the callback and accepts the dialog;
 * cancelling leaves the callback uncalled.
 */
#include "ui/kit/sheets/MaterialPickerSheet.h"

#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/controls/AccessibleCollection.h"
#include "ui/kit/controls/AdaptiveGrid.h"
#include "ui/kit/controls/SearchField.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/ChipTabs.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/controls/MaterialCard.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

MaterialPickerSheet::MaterialPickerSheet(const QString &title, QList<JSON> materials, const QStringList &selected,
                                         std::function<void(QStringList)> submit, ImageLoader *loader, QWidget *parent)
    : SheetDialog(parent), m_materials(std::move(materials)), m_submit(std::move(submit))
{
    setObjectName(QStringLiteral("materialPicker"));
    setNavigationTitle(title);
    addCancelButton();
    // Repeated ids are dropped here, so the count shown equals the number of ids handed over: a,
    // b, a becomes a, b and reads "已选 2 项".
    for (const QString &id : selected) {
        if (!m_chosen.contains(id))
            m_chosen << id;
    }

    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 16);
    layout->setSpacing(12);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("materialSearch"));
    SearchField::setUp(m_search, QStringLiteral("搜索素材名称"));
    // From here on a text change leads to refresh(), which uses widgets created further down, so
    // the field's text must not change until they all exist.
    connect(m_search, &QLineEdit::textChanged, this, &MaterialPickerSheet::setQuery);
    layout->addWidget(m_search);

    m_chips = new ChipTabs({{"all", "全部"}, {"roles", "角色"}, {"scenes", "场景"}, {"props", "道具"}},
                           m_category, false, content);
    connect(m_chips, &ChipTabs::selectionChanged, this, &MaterialPickerSheet::setCategory);
    layout->addWidget(m_chips);

    m_empty = new QLabel(content);
    m_empty->setObjectName(QStringLiteral("materialEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Fonts::body());
    Tones::apply(m_empty, Tone::muted);
    layout->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setProperty("kitTransparent", true);
    auto *gridHost = new QWidget(m_scroll);
    gridHost->setAccessibleName(title); // the collection reads as the sheet's title
    auto *grid = new AdaptiveGrid(140, 12, gridHost);
    grid->setContentsMargins(0, 8, 0, 8);
    for (const JSON &material : std::as_const(m_materials)) {
        auto *card = new MaterialCard(material, loader, gridHost);
        // The click carries the id, not the card, so cards that share an id are chosen and
        // released together.
        const QString id = card->materialId();
        connect(card, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
        grid->addWidget(card);
        m_cards << card;
    }
    AccessibleCollection::installOnLayout(grid, 0, [grid, gridHost] { return grid->columnsFor(gridHost->width()); });
    m_scroll->setWidget(gridHost);
    layout->addWidget(m_scroll, 1);

    auto *bottom = new QHBoxLayout;
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("materialCount"));
    Tones::apply(m_count, Tone::muted);
    m_clear = new QPushButton(QStringLiteral("清空"), content);
    m_clear->setObjectName(QStringLiteral("materialClear"));
    m_clear->setAutoDefault(false);
    // This also drops chosen ids that the filters hide and ids that belong to no material.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_chosen.clear();
        refresh();
    });
    auto *confirm = new ActionButton(QStringLiteral("确认选择"), {}, false, content);
    confirm->setObjectName(QStringLiteral("materialConfirm"));
    setConfirmButton(confirm);
    connect(confirm, &QPushButton::clicked, this, [this] {
        // The flag is set before the callback runs, so a second click, even one that arrives while
        // the callback is still working, cannot hand the ids over twice. An empty selection is
        // handed over too, as an empty list.
        if (m_submitted)
            return;
        m_submitted = true;
        if (m_submit)
            m_submit(chosenIds());
        accept();
    });
    bottom->addWidget(m_count);
    bottom->addStretch(1);
    bottom->addWidget(m_clear);
    bottom->addWidget(confirm);
    layout->addLayout(bottom);
    body()->addWidget(content);
    // Needs every widget above; it sets the first visibility, count and button state.
    refresh();
}

// A row must pass both filters. With "roles" and "an", a role named "Anna" stays and a scene named
// "Anna" goes. The type is compared exactly, so a material whose type has no chip appears only
// under "all".
QList<JSON> MaterialPickerSheet::visibleRows(const QList<JSON> &materials, const QString &category,
                                             const QString &query)
{
    QList<JSON> rows;
    for (const JSON &material : materials) {
        if (category != u"all" && material.text(u"type") != category)
            continue;
        if (!query.isEmpty() && !material.text(u"name").contains(query, Qt::CaseInsensitive))
            continue;
        rows << material;
    }
    return rows;
}

// With materials a, b, c and choices made in the order x, c, a, the result is a, c, x. The known
// set takes in every material's id, chosen or not, which leaves only ids without a material to the
// second loop and lets a repeated material id count once.
QStringList MaterialPickerSheet::chosenIds() const
{
    QStringList ids;
    const QSet<QString> chosen(m_chosen.cbegin(), m_chosen.cend());
    QSet<QString> known;
    for (const JSON &material : m_materials) {
        const QString id = material.id();
        if (chosen.contains(id) && !known.contains(id))
            ids << id;
        known.insert(id);
    }
    for (const QString &id : m_chosen) {
        if (!known.contains(id))
            ids << id;
    }
    return ids;
}

void MaterialPickerSheet::setCategory(const QString &category)
{
    if (category == m_category)
        return;
    // Stored before the chips are told: if they report the change back, the call finds the same
    // category and stops.
    m_category = category;
    m_chips->setSelection(category);
    refresh();
}

void MaterialPickerSheet::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    // Must precede setText(), which emits textChanged and so enters this method again; with the
    // query already stored, that inner call returns at once instead of refreshing a second time.
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    refresh();
}

// Finds hidden cards as well. For a repeated id it gives the first card, the one refresh() can
// show; an unknown id gives null.
MaterialCard *MaterialPickerSheet::card(const QString &id) const
{
    for (MaterialCard *card : m_cards) {
        if (card->materialId() == id)
            return card;
    }
    return nullptr;
}

void MaterialPickerSheet::toggle(const QString &id)
{
    if (m_chosen.contains(id))
        m_chosen.removeAll(id);
    else
        m_chosen << id;
    refresh();
}

void MaterialPickerSheet::refresh()
{
    QSet<QString> shown;
    for (const JSON &material : visibleRows(m_materials, m_category, m_query))
        shown.insert(material.id());
    const QSet<QString> chosen(m_chosen.cbegin(), m_chosen.cend());
    QSet<QString> seen;
    int visible = 0;
    for (MaterialCard *card : std::as_const(m_cards)) {
        const QString id = card->materialId();
        // Rows are identified by id, so a repeated id shows once.
        const bool first = !seen.contains(id);
        seen.insert(id);
        const bool show = first && shown.contains(id);
        card->setVisible(show);
        // Hidden cards are marked too, so they are right when a filter brings them back.
        card->setChosen(chosen.contains(id));
        visible += show ? 1 : 0;
    }
    m_empty->setText(m_materials.isEmpty() ? QStringLiteral("暂无可选素材") : QStringLiteral("没有匹配的素材"));
    // The label and the scroll area take turns in the same stretch of the layout, so exactly one
    // of them is shown.
    m_empty->setVisible(visible == 0);
    m_scroll->setVisible(visible > 0);
    // Counts all choices, including those filtered out of view, so it can exceed the marked cards
    // on screen.
    m_count->setText(QStringLiteral("已选 %1 项").arg(m_chosen.size()));
    m_clear->setEnabled(!m_chosen.isEmpty());
}
