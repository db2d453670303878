/*
 * Builds and paints the clickable tile for one project. The constructor creates the child widgets
 * once, and showProject() fills them from the stored JSON, at the end of construction and again
 * whenever setProject() receives different data. The text accessors read back from the labels, so
 * they report what is displayed. The card draws its own panel, border and hover tint, while its
 * event filter paints the overlay that lies on the cover.
 */
#include "ui/projects/ProjectCard.h"

#include "core/rules/Labels.h"
#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/Thumbnail.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int coverWidth = 88;
// Width divided by height: 88 / 1.22 is about 72.1, so the cover is 72 pixels high.
constexpr qreal coverRatio = 1.22;

// Child widgets only show; the card takes every click.
template <typename W>
W *passive(W *widget)
{
    // Mouse events pass through to the card beneath. Returning the same pointer type lets the call
    // wrap a `new` expression directly in an assignment.
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

} // namespace

ProjectCard::ProjectCard(const JSON &project, ImageLoader *loader, QWidget *parent)
    : QAbstractButton(parent), m_project(project)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes Qt repaint the card when the pointer enters or leaves, which paintEvent() relies on
    // because it reads underMouse().
    setAttribute(Qt::WA_Hover);

    m_cover = passive(new Thumbnail(loader, {}, coverRatio, false, Thumbnail::ContentMode::fill, this));
    m_cover->setObjectName(QStringLiteral("projectCover"));
    m_cover->setFixedSize(coverWidth, qRound(coverWidth / coverRatio));
    // As a child of the cover, the overlay is drawn after it and on top of it. No layout manages
    // it, so its geometry is copied by hand; that must come after setFixedSize() and stays valid
    // because the cover's size never changes afterwards.
    m_coverCorners = passive(new QWidget(m_cover));
    m_coverCorners->setGeometry(m_cover->rect());
    m_coverCorners->installEventFilter(this);
    m_name = passive(new ElidedLabel({}, 2, this));
    m_name->setObjectName(QStringLiteral("projectName"));
    m_name->setFont(Fonts::headline());
    Tones::apply(m_name, Tone::text);
    m_episodes = passive(new QLabel(this));
    m_episodes->setObjectName(QStringLiteral("projectEpisodes"));
    m_episodes->setFont(Fonts::footnote());
    Tones::apply(m_episodes, Tone::muted);
    auto *dot = passive(new QLabel(QStringLiteral("·"), this));
    dot->setFont(Fonts::footnote());
    Tones::apply(dot, Tone::muted);
    m_status = passive(new QLabel(this));
    m_status->setObjectName(QStringLiteral("projectStatus"));
    m_status->setFont(Fonts::footnote());
    m_chevron = passive(new QLabel(this));

    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    facts->addWidget(m_episodes);
    facts->addWidget(dot);
    facts->addWidget(m_status);
    facts->addStretch(1);
    auto *text = new QVBoxLayout;
    text->setSpacing(8);
    // Equal stretches above and below keep the text centred vertically beside the cover.
    text->addStretch(1);
    text->addWidget(m_name);
    text->addLayout(facts);
    text->addStretch(1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(m_cover, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    SymbolBinding::bind(m_chevron, {QStringLiteral("chevron.right"), Brand::muted, 12});
    // Comes last because it writes to the widgets created above.
    showProject();
}

void ProjectCard::setProject(const JSON &project)
{
    if (project == m_project)
        return;
    m_project = project;
    showProject();
}

QString ProjectCard::episodesLine(const JSON &project)
{
    const QString count = project.text(u"episodes");
    return (count.isEmpty() ? QStringLiteral("0") : count) + QStringLiteral(" 集");
}

void ProjectCard::showProject()
{
    // The object name follows the project's id, so it changes if the card is given another
    // project.
    setObjectName(QStringLiteral("project_") + m_project.id());
    const QString name = m_project.text(u"name");
    const QString status = m_project.text(u"status");
    m_cover->setUrl(m_project.text(u"cover"));
    m_name->setText(name);
    m_episodes->setText(episodesLine(m_project));
    m_status->setText(statusLabel(status));
    // Only the exact status "active" is green; any other value, including an empty one, is muted.
    Tones::apply(m_status, status == u"active" ? Tone::green : Tone::muted);
    setAccessibleName(name);
    // Reads the labels back, so it has to follow the setText() calls above.
    setAccessibleDescription(m_episodes->text() + QStringLiteral(" · ") + m_status->text());
    // A new name may wrap differently and change the height, so the parent layout is told to ask
    // for the size hints again.
    updateGeometry();
}

QString ProjectCard::nameText() const
{
    return m_name->text();
}

QString ProjectCard::episodesText() const
{
    return m_episodes->text();
}

QString ProjectCard::statusText() const
{
    return m_status->text();
}

bool ProjectCard::statusIsGreen() const
{
    // Looks at the label's dynamic property instead of the project's status, so it depends on
    // Tones::apply() recording the tone under "tone".
    return m_status->property("tone").toString() == u"green";
}

QSize ProjectCard::sizeHint() const
{
    // The width is constant, so a long name cannot widen the tile; the expanding policy still lets
    // a layout stretch it. The height comes from the contents, and the fixed vertical policy holds
    // the card to it.
    return {320, layout()->sizeHint().height()};
}

QSize ProjectCard::minimumSizeHint() const
{
    return {200, layout()->minimumSize().height()};
}

void ProjectCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal stroke = focused ? 2 : 1;
    painter.setPen(QPen(focused ? Brand::green.resolve(this) : Brand::border.resolve(this), stroke));
    painter.setBrush(Brand::panel.resolve(this));
    // A pen is centred on its path, so the frame moves in by half the stroke to keep the border
    // inside the widget: 1 pixel for the focused width of 2, otherwise half a pixel.
    const QRectF frame = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.drawRoundedRect(frame, 12, 12);
    // The tint goes over the finished panel. isDown() also covers a press from the keyboard, when
    // the pointer may be elsewhere.
    if ((underMouse() && isEnabled()) || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::hover.resolve(this));
        painter.drawRoundedRect(frame, 12, 12);
    }
}

bool ProjectCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_coverCorners && event->type() == QEvent::Paint) {
        QPainter painter(m_coverCorners);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF whole(m_coverCorners->rect());
        QPainterPath rounded;
        rounded.addRoundedRect(whole, 8, 8);
        QPainterPath corners;
        corners.addRect(whole);
        // Subtracting the rounded shape from the full rectangle leaves just the four corner
        // pieces, so the middle stays unpainted and the cover shows through. Returning true ends
        // the overlay's paint event here.
        painter.fillPath(corners.subtracted(rounded), Brand::panel.resolve(this));
        return true;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void ProjectCard::keyPressEvent(QKeyEvent *event)
{
    // A link opens with Return as well as with Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        // click() emits the same signals as a mouse click, so listeners need no key handling of
        // their own.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
