#include "ui/shell/profile/ProfileGroup.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"
#include "ui/shell/profile/ProfilePanel.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The hairline between two rows, starting under the titles rather than under the symbols.
class RowDivider final : public QWidget {
public:
    explicit RowDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(52, 0, qMax(0, width() - 52), 1), Brand::border.resolve(this));
    }
};

} // namespace

ProfileGroup::ProfileGroup(const QString &title, QWidget *parent)
    : QWidget(parent), m_panel(new ProfilePanel(12, this)), m_rows(new QVBoxLayout(m_panel))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::weighted(Fonts::caption(), QFont::Medium));
    heading->setContentsMargins(4, 0, 0, 0);
    Tones::apply(heading, Tone::muted);
    layout->addWidget(heading);
    // The panel's hairline is drawn inside its edge; a 1 px margin keeps rows off it.
    m_rows->setContentsMargins(1, 1, 1, 1);
    m_rows->setSpacing(0);
    layout->addWidget(m_panel);
}

void ProfileGroup::addRow(QWidget *row)
{
    if (m_rows->count() > 0)
        m_rows->addWidget(new RowDivider(m_panel));
    row->setParent(m_panel);
    m_rows->addWidget(row);
}
