/*
 * Shows a task's status as a pill above a thin bar. New data comes in through setTask, also from
 * the constructor: it stores the task, fills the pill, shows or hides the bar and then tints the
 * bar from the stored task, which is why storing comes first.
 */
#include "ui/kit/controls/MaterialProductionBadge.h"

#include "ui/kit/controls/PercentBar.h"
#include "core/rules/Labels.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/Pill.h"

#include <QEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {


} // namespace

MaterialProductionBadge::MaterialProductionBadge(const JSON &task, QWidget *parent)
    : QWidget(parent), m_pill(new Pill({}, Brand::muted, this)), m_bar(new QProgressBar(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_pill->setObjectName(QStringLiteral("productionPill"));
    m_bar->setObjectName(QStringLiteral("productionProgress"));
    PercentBar::setUp(m_bar);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    layout->addWidget(m_pill, 0, Qt::AlignLeft);
    layout->addWidget(m_bar);
    setTask(task);
}

BrandColor MaterialProductionBadge::color(const QString &status)
{
    if (status == u"failed")
        return Brand::danger;
    if (status == u"completed")
        return Brand::green;
    if (status == u"pending" || status == u"processing" || status == u"submitting")
        return Brand::warning;
    // A status not matched above, an empty one included, is drawn muted.
    return Brand::muted;
}

std::optional<double> MaterialProductionBadge::progress(const JSON &task)
{
    // NaN fails the comparisons and so gives no value; 42.5 while processing passes and becomes
    // 4250 on the bar's range of 0 to 10000.
    const std::optional<double> value = task.number(u"progress");
    if (task.text(u"status") != u"processing" || !value || !(*value > 0 && *value <= 100))
        return std::nullopt;
    return value;
}

void MaterialProductionBadge::setTask(const JSON &task)
{
    m_task = task;
    m_pill->setText(materialTaskLabel(task));
    m_pill->setColor(color(task.text(u"status")));
    const std::optional<double> shown = progress(task);
    m_bar->setVisible(shown.has_value());
    if (shown)
        PercentBar::show(m_bar, *shown);
    tint();
}

void MaterialProductionBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The bar holds an already resolved colour, so it is resolved again when the palette changes.
    // tint sets the palette of the bar alone, so it does not set off this event again.
    if (event->type() == QEvent::PaletteChange)
        tint();
}

void MaterialProductionBadge::tint()
{
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Highlight, color(m_task.text(u"status")).resolve(this));
    m_bar->setPalette(palette);
}
