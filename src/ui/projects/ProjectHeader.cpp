/*
 * Turns a project's JSON into two texts and shows them in two stacked labels. The static text
 * functions do the formatting, and setProject() puts both results into the labels, so building the
 * widget and updating it share one path. The widget keeps no copy of the project: title() and
 * line() read back what the labels hold.
 */
#include "ui/projects/ProjectHeader.h"

#include "store/PageKeys.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QLabel>
#include <QVBoxLayout>

ProjectHeader::ProjectHeader(const JSON &project, QWidget *parent)
    : QWidget(parent), m_title(new ElidedLabel({}, 2, this)), m_line(new QLabel(this))
{
    setObjectName(QStringLiteral("projectHeader"));
    m_title->setObjectName(QStringLiteral("projectTitle"));
    m_title->setFont(Fonts::weighted(Fonts::title2(), QFont::DemiBold));
    Tones::apply(m_title, Tone::text);
    m_line->setObjectName(QStringLiteral("projectLine"));
    m_line->setFont(Fonts::body());
    Tones::apply(m_line, Tone::muted);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_title);
    layout->addWidget(m_line);
    // Fills the labels at once, so a header built before its page has loaded shows the fallback
    // name instead of a blank line.
    setProject(project);
}

void ProjectHeader::setProject(const JSON &project)
{
    m_title->setText(titleText(project));
    m_line->setText(lineText(project));
}

QString ProjectHeader::titleText(const JSON &project)
{
    const QString name = project.text(u"name");
    return name.isEmpty() ? QStringLiteral("项目工作台") : name;
}

QString ProjectHeader::lineText(const JSON &project)
{
    // With 12 rows and a ratio of "16:9" the line becomes "12 集 · 16:9"; with an empty ratio it
    // stays "12 集", without a trailing separator.
    QString line = QString::number(project.obj(PageKeys::episodeList).rows(u"list").size()) + QStringLiteral(" 集");
    const QString ratio = project.text(u"ratio");
    if (!ratio.isEmpty())
        line += QStringLiteral(" · ") + ratio;
    return line;
}

QString ProjectHeader::title() const
{
    return m_title->text();
}

QString ProjectHeader::line() const
{
    return m_line->text();
}
