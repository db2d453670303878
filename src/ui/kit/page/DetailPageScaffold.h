#pragma once

#include "core/JSON.h"
#include "ui/kit/controls/ChipTabs.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PageLifecycle;
class PageModel;
class PageSource;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TaskBanner;

// The frame of a page that shows one item under tabs: the item's task banner on top, a scrolling
// column with the page's load status and, once loaded, the item's heading, its chip tabs and the
// page's own content, and a bar at the bottom for the page's actions. Every widget belongs to the
// page; the scaffold only builds them and keeps the shared parts showing the page's state.
class DetailPageScaffold final {
public:
    struct Setup {
        QString heading;  // object names of the heading, the tabs and the scroll area
        QString tabs;
        QString scroll;
        QString tab;      // the tab selected first
        int spacing = 16; // between the rows of the column
    };

    DetailPageScaffold(QWidget *page, PageModel *model, PageLifecycle *lifecycle, PageSource *pages, Setup setup);
    DetailPageScaffold(const DetailPageScaffold &) = delete;
    DetailPageScaffold &operator=(const DetailPageScaffold &) = delete;

    TaskBanner *banner() const { return m_banner; }
    QLabel *heading() const { return m_heading; }
    ChipTabs *tabs() const { return m_tabs; }
    QScrollArea *scroll() const { return m_scroll; }
    // Where the page puts its content below the tabs: `loaded()` is the parent, `content()` the rows.
    QWidget *loaded() const { return m_loaded; }
    QVBoxLayout *content() const { return m_content; }
    // The rows of the bottom bar, the parent being the layout's widget.
    QVBoxLayout *bar() const { return m_bar; }

    // The banner shows a running task; the heading and tabs show once the page has loaded.
    void show(const std::optional<JSON> &task, bool loaded, const QString &heading, const QList<ChipTabs::Item> &tabs,
              const QString &tab);
    // Reads the page again; the banner's refresh does the same.
    void reload() const;
    // A completion that reads the page again after a write, doing nothing once the page is gone.
    std::function<void(JSON)> reloadWhenDone() const;

private:
    PageModel *m_model;
    PageSource *m_pages;
    TaskBanner *m_banner;
    QWidget *m_loaded;
    QVBoxLayout *m_content;
    QLabel *m_heading;
    ChipTabs *m_tabs;
    QScrollArea *m_scroll;
    QVBoxLayout *m_bar;
};
