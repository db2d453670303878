#pragma once

#include "core/JSON.h"
#include "ui/inspiration/AssetDetailSheet.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class AppStore;
class AssetCenterStore;
class EmptyState;
class ErrorText;
class LazyGrid;
class PageContext;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class ChipTabs;

// The asset center: the works of the selected workspace in a lazily built grid, filtered by
// type, search text and folder, newest first; scrolling to the last tile asks for the next page.
// A tile opens the work's detail sheet, from which it can be saved or handed to the inspiration
// composer. Everything it shows comes from the asset center store, which the application binds
// to the selected workspace; the screen only asks it to filter, refresh and page.
class AssetCenterView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDebounce{350};

    explicit AssetCenterView(PageContext &context, QWidget *parent = nullptr,
                             std::chrono::milliseconds debounce = defaultDebounce);
    ~AssetCenterView() override;

    // The search text with spaces and tabs trimmed from both ends (line breaks stay).
    static QString trimmedSearch(const QString &text);
    // The empty-list title: "未找到相关作品" while searching, else "暂无图片作品"/"暂无视频作品".
    static QString emptyTitle(const QString &search, const QString &type);

    QLineEdit *searchField() const { return m_search; }
    QToolButton *refreshButton() const { return m_refresh; }
    ChipTabs *typePicker() const { return m_types; }
    LazyGrid *grid() const { return m_grid; }
    QWidget *noWorkspace() const { return m_noWorkspace; }
    QAbstractButton *folderPath() const { return m_folderPath; }
    QWidget *errorRow() const { return m_errorRow; }
    QProgressBar *spinner() const { return m_spinner; }
    EmptyState *emptyState() const { return m_empty; }
    QPushButton *moreButton() const { return m_more; }
    AssetDetailSheet *detailSheet() const { return m_sheet; }
    // Opens the detail sheet of an asset, as a tile press does.
    void open(const JSON &asset);

private:
    QWidget *buildHeader();
    QWidget *buildNoWorkspace();
    QWidget *buildErrorRow();
    void pressed(const JSON &item);
    void searchSettled();
    void refreshGrid();
    void updateState();
    void lastTileShown();
    void reuse(const JSON &reference);

    AppStore *m_store;
    PageContext &m_context;
    QPointer<AssetCenterStore> m_state;
    QScrollArea *m_scroll;
    QLineEdit *m_search;
    QToolButton *m_refresh;
    ChipTabs *m_types;
    QWidget *m_noWorkspace;
    QAbstractButton *m_folderPath;
    QWidget *m_errorRow;
    ErrorText *m_errorText;
    LazyGrid *m_grid;
    QProgressBar *m_spinner;
    EmptyState *m_empty;
    QPushButton *m_more;
    QTimer m_debounce;
    QPointer<AssetDetailSheet> m_sheet;
};
