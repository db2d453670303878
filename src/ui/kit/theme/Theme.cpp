#include "ui/kit/theme/Theme.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/ColorSchemeDetector.h"
#include "ui/kit/theme/KitStyle.h"
#include "ui/kit/theme/KitStyleSheet.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QPainterPath>
#include <QRegion>
#include <QStyle>

Theme::Theme(std::unique_ptr<ColorSchemeDetector> detector, QObject *parent)
    : QObject(parent), m_detector(std::move(detector)), m_platformPalette(QApplication::palette())
{
    if (m_detector)
        connect(m_detector.get(), &ColorSchemeDetector::changed, this, [this] { restyle(false); });
}

Theme::~Theme() = default;

void Theme::apply(Appearance appearance)
{
    m_appearance = appearance;
    restyle(!m_applied);
}

bool Theme::effectiveDark() const
{
    switch (m_appearance) {
    case Appearance::light:
        return false;
    case Appearance::dark:
        return true;
    case Appearance::system:
        break;
    }
    if (m_detector) {
        if (const std::optional<bool> prefersDark = m_detector->prefersDark())
            return *prefersDark;
    }
    return Brand::isDark(m_platformPalette);
}

namespace {

void shapeWindow(QWidget *window, int radius)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(window->rect()), radius, radius);
    window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

// An alert without a symbol keeps no empty column for one before its text: its text starts at
// the margin its buttons start at. Qt indents it with a fixed spacer in the symbol's column.
void dropEmptyIconColumn(QMessageBox *box)
{
    auto *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid || (icon && !icon->pixmap().isNull()))
        return;
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        if (QSpacerItem *spacer = grid->itemAt(i)->spacerItem(); spacer && column == 0)
            spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    grid->invalidate();
}

} // namespace

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    // Pop-up menus and alerts are windows of their own: without a compositor their corners
    // cannot be see-through, so the window itself takes the rounded shape the style sheet draws.
    if (event->type() == QEvent::Resize) {
        if (auto *menu = qobject_cast<QMenu *>(watched))
            shapeWindow(menu, menuRadius);
        else if (auto *box = qobject_cast<QMessageBox *>(watched); box && box->isWindow())
            shapeWindow(box, KitStyleSheet::alertRadius);
    } else if (event->type() == QEvent::Show) {
        if (auto *box = qobject_cast<QMessageBox *>(watched))
            dropEmptyIconColumn(box);
    }
    return QObject::eventFilter(watched, event);
}

void Theme::restyle(bool force)
{
    if (!m_applied && !force)
        return; // nothing applied yet: the detector alone does not restyle the application
    const bool dark = effectiveDark();
    if (!force && dark == m_dark)
        return;
    if (!m_applied && !qobject_cast<KitStyle *>(QApplication::style()))
        QApplication::setStyle(new KitStyle);
    if (!m_applied)
        qApp->installEventFilter(this);
    m_applied = true;
    m_dark = dark;
    QApplication::setPalette(Brand::palette(dark));
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(KitStyleSheet::generate(dark));
    emit changed(dark);
}
