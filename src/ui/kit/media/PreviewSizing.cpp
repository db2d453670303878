/*
 * Computes how large a preview sheet should be. `currentSheetSize()` takes a snapshot of the live
 * windows and the primary screen as plain values, `referenceSize()` picks one size from them, and
 * `sheetSize()` shrinks and clamps it. The last two touch no live widget, so they can be run on
 * made-up input.
 */
#include "PreviewSizing.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

PreviewSizing::WindowInfo describe(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    // Compared for equality, so tools, popups and splash screens do not pass.
    const bool ordinaryType = type == Qt::Window || type == Qt::Dialog;
    return PreviewSizing::WindowInfo{
        .content = window->size(),
        .frame = window->frameGeometry().size(),
        .visible = window->isVisible() && !window->isMinimized(),
        .normalLevel = ordinaryType && !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint),
        .sheet = PreviewSizing::isSheet(window),
    };
}

qint64 area(QSize size)
{
    return qint64(size.width()) * size.height();
}

} // namespace

namespace PreviewSizing {

QSize referenceSize(const std::optional<WindowInfo> &keyWindow, const QList<WindowInfo> &windows,
                    const std::optional<QSize> &screen)
{
    // A sheet is skipped as reference, or a preview opened from a preview would shrink: 1100 wide
    // would give 1004.
    if (keyWindow && !keyWindow->sheet)
        return keyWindow->content;
    const WindowInfo *largest = nullptr;
    for (const WindowInfo &window : windows) {
        if (!window.visible || !window.normalLevel || window.sheet)
            continue;
        if (!largest || area(window.frame) > area(largest->frame))
            largest = &window;
    }
    if (largest)
        return largest->content;
    if (screen)
        return *screen;
    return fallbackReference;
}

QSize sheetSize(QSize reference)
{
    // For 1280 × 800, 1184 is capped to 1100 and 752 stays. A 600 wide window gives 504, raised to
    // 560.
    return QSize(std::min(std::max(reference.width() - 96, 560), 1100),
                 std::min(std::max(reference.height() - 48, 420), 820));
}

bool isSheet(const QWidget *window)
{
    return window && window->isWindow() && window->windowModality() == Qt::WindowModal
           && window->parentWidget() != nullptr;
}

QSize currentSheetSize()
{
    std::optional<WindowInfo> key;
    if (const QWidget *active = QApplication::activeWindow())
        key = describe(active);
    QList<WindowInfo> windows;
    // Hidden windows are listed too; `referenceSize()` filters them out.
    for (const QWidget *window : QApplication::topLevelWidgets())
        windows << describe(window);
    std::optional<QSize> screen;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry().size();
    return sheetSize(referenceSize(key, windows, screen));
}

} // namespace PreviewSizing
