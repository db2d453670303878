/*
 * Paints a button from the store's current team and keeps a menu in step with the store's list.
 * Two update paths run side by side: updateState refreshes the enabled state, accessible name and
 * picture immediately, while rebuild replaces the menu items later from the event loop. A chosen
 * item only calls the store, and the resulting signals bring the new state back here. The caption
 * is read from the store at each paint, so a change needs just a repaint.
 */
#include "ui/shell/WorkspaceMenu.h"

#include "store/AppStore.h"
#include "ui/kit/theme/Artwork.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Icons.h"
#include "ui/kit/theme/SymbolBinding.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

constexpr int menuSpacing = 10;

// The mark, the chevron and the height are the design's beside text of the design's size.
int logoSize()
{
    return Fonts::scaled(28);
}

int menuChevronSize()
{
    return Fonts::scaled(12);
}

int menuHeight()
{
    return Fonts::scaled(40);
}

// Empty both when no team is selected and when its name is empty; callers substitute their own
// wording.
QString teamName(const AppStore &store)
{
    return store.team() ? store.team()->text(u"name") : QString();
}

} // namespace

WorkspaceMenu::WorkspaceMenu(AppStore *store, QWidget *parent)
    : QAbstractButton(parent), m_store(store), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("workspaceMenu"));
    m_menu->setObjectName(QStringLiteral("workspaceMenuItems"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &WorkspaceMenu::popUpMenu);
    // Items are rebuilt after the store's step: a switch is made from inside an item's signal.
    connect(store, &AppStore::teamsChanged, this, &WorkspaceMenu::rebuild, Qt::QueuedConnection);
    connect(store, &AppStore::teamChanged, this, &WorkspaceMenu::rebuild, Qt::QueuedConnection);
    // A team change is connected twice: this direct call updates the caption right away, and the
    // queued one above replaces the items.
    connect(store, &AppStore::teamChanged, this, &WorkspaceMenu::updateState);
    connect(store, &AppStore::busyChanged, this, &WorkspaceMenu::updateState);
    updateState();
    rebuild();
}

QString WorkspaceMenu::caption() const
{
    const QString name = teamName(*m_store);
    return name.isEmpty() ? QStringLiteral("选择工作空间") : name;
}

void WorkspaceMenu::updateState()
{
    const bool busy = m_store->busy();
    setEnabled(!busy);
    // An open menu would still offer choices after the button is disabled, so it is closed as
    // well.
    if (busy)
        m_menu->close();
    const QString name = teamName(*m_store);
    setAccessibleName(QStringLiteral("工作空间：") + (name.isEmpty() ? QStringLiteral("未选择") : name));
    update();
}

void WorkspaceMenu::rebuild()
{
    // Clearing deletes the actions the menu owns, which is why this must not run while one of them
    // is still emitting its signal.
    m_menu->clear();
    const QString current = m_store->team() ? m_store->team()->id() : QString();
    for (const JSON &entry : m_store->teams()) {
        QAction *action = m_menu->addAction(entry.text(u"name"));
        if (entry.id() == current)
            SymbolBinding::bind(action, this, {QStringLiteral("checkmark"), Brand::text, 14});
        action->setProperty("teamID", entry.id());
        const QPointer<AppStore> store(m_store);
        connect(action, &QAction::triggered, this, [store, entry] {
            // The store ignores the choice while busy and closes the sheet after applying it.
            if (store)
                store->selectTeam(entry);
        });
    }
    // Without teams the manage item stands alone and needs no line above it.
    if (!m_store->teams().isEmpty())
        m_menu->addSeparator();
    QAction *manage = m_menu->addAction(QStringLiteral("管理工作空间…"));
    manage->setObjectName(QStringLiteral("manageTeamsAction"));
    // The store is also the connection's context object, so the connection ends with it and the
    // captured pointer is not used afterwards.
    connect(manage, &QAction::triggered, m_store, [store = m_store] { store->setShowTeams(true); });
    update();
}

void WorkspaceMenu::popUpMenu()
{
    // Opens at the button's lower left corner and returns without waiting for a choice.
    m_menu->popup(mapToGlobal(QPoint(0, QWidget::height())));
}

QSize WorkspaceMenu::sizeHint() const
{
    return {200, menuHeight()};
}

QSize WorkspaceMenu::minimumSizeHint() const
{
    // Room for the mark, the chevron and a gap on each side of the text, with no width for the
    // text itself: 28 + 20 + 12 = 60 at unscaled sizes.
    return {logoSize() + menuSpacing * 2 + menuChevronSize(), menuHeight()};
}

void WorkspaceMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    if (underMouse() && isEnabled()) {
        QPainterPath hover;
        hover.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(hover, Brand::hover.resolve(dark));
    }
    // Applies to everything painted from here on, so mark, chevron and text fade together.
    if (!isEnabled())
        painter.setOpacity(0.5);

    const int side = logoSize();
    const QRectF logo(0, (QWidget::height() - side) / 2.0, side, side);
    // The saved state confines the rounded clip to the mark; if it stayed active, the chevron and
    // text outside it would not appear.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(logo, side / 4.0, side / 4.0);
    painter.setClipPath(clip);
    Artwork::paint(painter, QStringLiteral("BrandLogo"), logo);
    painter.restore();

    const int chevronSize = menuChevronSize();
    const int chevronLeft = width() - chevronSize;
    // Rendered for the screen's pixel ratio so that it stays sharp on high-density displays.
    const QPixmap chevron = Icons::pixmap(QStringLiteral("chevron.up.chevron.down"), Brand::muted.resolve(dark),
                                          chevronSize, devicePixelRatioF());
    painter.drawPixmap(QPointF(chevronLeft, (QWidget::height() - chevronSize) / 2.0), chevron);

    const int textLeft = side + menuSpacing;
    // At width 200 and unscaled sizes the chevron starts at 188 and the text at 38, leaving 188 -
    // 10 - 38 = 140. The lower bound of 0 covers a button narrower than its minimum.
    const int textWidth = qMax(0, chevronLeft - menuSpacing - textLeft);
    const QFont headline = Fonts::headline();
    const QFont small = Fonts::caption();
    const QFontMetrics headMetrics(headline);
    const QFontMetrics smallMetrics(small);
    // Both lines and the one-pixel gap between them are centred as one block.
    const int block = headMetrics.height() + 1 + smallMetrics.height();
    const int top = (QWidget::height() - block) / 2;

    painter.setFont(headline);
    painter.setPen(Brand::text.resolve(dark));
    painter.drawText(QRect(textLeft, top, textWidth, headMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Miravel"));
    painter.setFont(small);
    painter.setPen(Brand::muted.resolve(dark));
    painter.drawText(QRect(textLeft, top + headMetrics.height() + 1, textWidth, smallMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, smallMetrics.elidedText(caption(), Qt::ElideRight, textWidth));
}
