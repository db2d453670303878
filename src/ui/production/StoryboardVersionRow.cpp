/*
 * Shows one version as a clickable row with its actions in a menu. The handlers are connected
 * once, in the constructor, and read the version stored by the latest display(), so a row reused
 * for newer data acts on that data. The row carries nothing out itself: it emits the video address
 * or the version id and leaves the rest to its owner.
 */
#include "ui/production/StoryboardVersionRow.h"

#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/SymbolLabel.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/production/StoryboardFacts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

StoryboardVersionRow::StoryboardVersionRow(QWidget *parent)
    : QAbstractButton(parent), m_icon(new SymbolLabel(QStringLiteral("photo"), Brand::muted, 24, this)),
      m_title(new QLabel(this)), m_status(new QLabel(this)), m_error(new ElidedLabel(QString(), 3, this)),
      m_progress(new QLabel(this)), m_menuButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("versionRow"));
    // Strong focus accepts both Tab and a click; paintEvent() marks the focused row.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    m_title->setFont(Fonts::headline());
    Tones::apply(m_title, Tone::text);
    m_status->setFont(Fonts::footnote());
    Tones::apply(m_status, Tone::muted);
    Tones::apply(m_error, Tone::danger);
    Tones::apply(m_progress, Tone::muted);
    column->addWidget(m_title);
    column->addWidget(m_status);
    column->addWidget(m_error);
    column->addWidget(m_progress);
    row->addLayout(column, 1);

    m_menuButton->setObjectName(QStringLiteral("versionMenu"));
    m_menuButton->setToolTip(QStringLiteral("版本操作"));
    m_menuButton->setAccessibleName(QStringLiteral("版本操作"));
    m_menuButton->setAutoRaise(true);
    // The menu opens as soon as the button is pressed, as the button has no action of its own.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setIconSize(QSize(22, 22));
    SymbolBinding::bind(m_menuButton, {QStringLiteral("ellipsis.circle"), Brand::text, 22, Brand::muted});
    m_menuButton->setProperty("kitButton", QStringLiteral("menu"));
    // setMenu() does not take ownership, so the menu is made a child of the button to be freed
    // with it.
    auto *menu = new QMenu(m_menuButton);
    m_play = menu->addAction(QStringLiteral("播放此版本"));
    m_main = menu->addAction(QStringLiteral("设为主版本"));
    m_menuButton->setMenu(menu);
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);

    // No condition is tested here: display() hides this entry when there is no video and disables
    // the menu button while busy or before the version is completed.
    connect(m_play, &QAction::triggered, this, [this] { emit play(m_version.text(u"videoUrl")); });
    connect(m_main, &QAction::triggered, this, [this] { emit makeMain(m_version.id()); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        const QString video = m_version.text(u"videoUrl");
        // The row itself stays enabled without a video or while busy, which keeps it focusable, so
        // the click has to test both.
        if (!video.isEmpty() && !m_busy)
            emit play(video);
    });
}

void StoryboardVersionRow::display(const JSON &data, const JSON &version, qsizetype position, qsizetype count, bool busy)
{
    m_version = version;
    m_busy = busy;
    const bool hasVideo = !version.text(u"videoUrl").isEmpty();
    m_icon->setSymbol(hasVideo ? QStringLiteral("play.circle.fill") : QStringLiteral("photo"),
                      hasVideo ? Brand::green : Brand::muted);
    m_title->setText(StoryboardFacts::versionTitle(version, position, count));
    m_status->setText(StoryboardFacts::versionStatus(data, version));
    const QString error = version.text(u"error");
    m_error->setText(error);
    // A hidden label takes no room in the layout, so a row without an error closes up instead of
    // leaving a gap.
    m_error->setVisible(!error.isEmpty());
    const std::optional<QString> progress = StoryboardFacts::versionProgress(version);
    m_progress->setText(progress.value_or(QString()));
    m_progress->setVisible(progress.has_value());
    m_menuButton->setEnabled(!busy && version.text(u"status") == u"completed");
    // A completed version without a video still has its menu; only the play entry disappears and
    // the main-version entry remains.
    m_play->setVisible(hasVideo);
    const bool main = StoryboardFacts::isMain(data, version);
    m_main->setText(main ? QStringLiteral("已是主版本") : QStringLiteral("设为主版本"));
    // For the main version the entry stays in the menu as a statement of fact, reworded and
    // disabled, so it cannot be requested twice.
    m_main->setEnabled(!main);
    // Joins the two texts set above and must therefore come after them.
    setAccessibleName(m_title->text() + u' ' + m_status->text());
    setCursor(hasVideo ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The error and progress lines come and go, which changes the height the row needs, so the
    // parent layout is told to ask for its size again.
    updateGeometry();
}

void StoryboardVersionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // QAbstractButton leaves all painting to its subclass, so focus has to be drawn here: a green
    // 1.5-pixel outline in place of the 1-pixel border.
    painter.setPen(QPen(hasFocus() ? Brand::green.resolve(this) : Brand::border.resolve(this), hasFocus() ? 1.5 : 1));
    painter.setBrush(Brand::panel.resolve(this));
    painter.drawRoundedRect(shape, 12, 12);
}
