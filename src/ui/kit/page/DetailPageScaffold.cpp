/*
 * Builds a detail page's frame once, in the constructor, and then show() pushes the page's current
 * state into it. From top to bottom the frame holds the task banner, the scrolling column and the
 * action bar. Reloads from the banner, from reload() and from the reloadWhenDone() completion all
 * go through the model's startReload(). The widgets are kept as plain pointers but belong to the
 * page, so the scaffold must not be used after the page is destroyed.
 */
#include "ui/kit/page/DetailPageScaffold.h"

#include "ui/kit/controls/PageScroll.h"
#include "ui/kit/controls/ReadableWidth.h"
#include "ui/kit/controls/TaskBanner.h"
#include "ui/kit/page/PageLifecycle.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageSource.h"
#include "ui/kit/page/PageStatus.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

QVBoxLayout *stackedRows(QWidget *owner, int spacing)
{
    // Constructing the layout with its owner installs it there, so each owner can be passed only
    // once.
    auto *rows = new QVBoxLayout(owner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    return rows;
}

} // namespace

DetailPageScaffold::DetailPageScaffold(QWidget *page, PageModel *model, PageLifecycle *lifecycle, PageSource *pages,
                                       Setup setup)
    : m_model(model), m_pages(pages)
{
    page->setAutoFillBackground(true);
    QVBoxLayout *frame = stackedRows(page, 0);

    m_banner = new TaskBanner(JSON::object(), page);
    m_banner->setObjectName(QStringLiteral("taskBanner"));
    // The page is the context object, so the connection ends with it. The lambda holds the model
    // and source directly, so both must live as long as the banner can ask for a refresh.
    QObject::connect(m_banner, &TaskBanner::refreshRequested, page, [model, pages] { model->startReload(pages); });
    frame->addWidget(m_banner);

    auto *column = new QWidget;
    QVBoxLayout *columnRows = stackedRows(column, setup.spacing);
    columnRows->setContentsMargins(24, 16, 24, 16);
    // The status sits outside m_loaded, so it can show while the loaded part is hidden.
    columnRows->addWidget(new PageStatus(model, pages, column));
    m_loaded = new QWidget(column);
    m_content = stackedRows(m_loaded, setup.spacing);
    m_heading = new QLabel(m_loaded);
    m_heading->setObjectName(setup.heading);
    m_heading->setFont(Fonts::weighted(Fonts::title2(), QFont::DemiBold));
    Tones::apply(m_heading, Tone::text);
    m_content->addWidget(m_heading);
    // The tabs start without items; show() fills them in.
    m_tabs = new ChipTabs({}, setup.tab, false, m_loaded);
    m_tabs->setObjectName(setup.tabs);
    m_tabs->setAccessibleName(QStringLiteral("内容"));
    m_content->addWidget(m_tabs);
    columnRows->addWidget(m_loaded);
    // Takes up spare height so that short content stays at the top.
    columnRows->addStretch(1);

    m_scroll = new PageScroll(page);
    m_scroll->setObjectName(setup.scroll);
    m_scroll->setWidget(new ReadableWidth(ReadableWidth::pageColumnWidth, column));
    lifecycle->enablePullToRefresh(m_scroll);
    frame->addWidget(m_scroll, 1);

    auto *bar = new QWidget(page);
    m_bar = new QVBoxLayout(bar);
    m_bar->setContentsMargins(20, 12, 20, 12);
    m_bar->setSpacing(8);
    frame->addWidget(bar);
}

void DetailPageScaffold::show(const std::optional<JSON> &task, bool loaded, const QString &heading,
                              const QList<ChipTabs::Item> &tabs, const QString &tab)
{
    m_banner->setVisible(task.has_value());
    if (task)
        m_banner->setTask(*task);
    m_loaded->setVisible(loaded);
    m_heading->setText(heading);
    // Items are set only when they differ, so a repeated show() leaves equal tabs alone. The
    // selection follows, so it applies to the new list.
    if (m_tabs->items() != tabs)
        m_tabs->setItems(tabs);
    m_tabs->setSelection(tab);
}

void DetailPageScaffold::reload() const
{
    m_model->startReload(m_pages);
}

std::function<void(JSON)> DetailPageScaffold::reloadWhenDone() const
{
    // Weak pointers, and no capture of the scaffold, let the completion outlive all three.
    const QPointer<PageModel> model(m_model);
    const QPointer<PageSource> pages(m_pages);
    return [model, pages](JSON) {
        if (model && pages)
            model->startReload(pages);
    };
}
