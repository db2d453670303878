/*
 * Presents one material version and reports two wishes as signals: to look at its picture and to
 * put it to use. display() fills the widgets from the version and keeps it, and the click handlers
 * take the url and id from what was kept. The status decides whether progress is shown and whether
 * the version can be chosen; the card changes no material data itself.
 */
#include "ui/production/MaterialVersionCard.h"

#include "ui/kit/controls/ElidedLabel.h"
#include "ui/kit/controls/Pill.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/StatusBadge.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/controls/ThumbnailButton.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QBoxLayout>
#include <QLabel>

MaterialVersionCard::MaterialVersionCard(ImageLoader *images, QWidget *parent)
    : QWidget(parent), m_card(new SurfaceCard(12, this)),
      m_picture(new ThumbnailButton(images, 1.6, false, Thumbnail::ContentMode::fill, m_card)),
      m_error(new ElidedLabel(QString(), 4, m_card)), m_progress(new QLabel(m_card)), m_title(new QLabel(m_card)),
      m_status(new StatusBadge(QString(), m_card)), m_inUse(new Pill(QStringLiteral("当前使用"), Brand::green, m_card)),
      m_use(new SecondaryButton(QStringLiteral("使用此版本"), false, m_card))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    const auto content = [this] { return m_card->content(); };
    setObjectName(QStringLiteral("materialVersion"));
    m_picture->setAccessibleName(QStringLiteral("素材版本"));
    content()->addWidget(m_picture);
    Tones::apply(m_error, Tone::danger);
    content()->addWidget(m_error);
    Tones::apply(m_progress, Tone::muted);
    content()->addWidget(m_progress);
    auto *row = new QHBoxLayout;
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    Tones::apply(m_title, Tone::text);
    column->addWidget(m_title);
    column->addWidget(m_status, 0, Qt::AlignLeft);
    row->addLayout(column);
    row->addStretch(1);
    row->addWidget(m_inUse, 0, Qt::AlignVCenter);
    m_use->setObjectName(QStringLiteral("useVersion"));
    row->addWidget(m_use, 0, Qt::AlignVCenter);
    content()->addLayout(row);
    // Reads m_version at click time, so the connection stays right after display() brings another
    // version. Without a picture there is nothing to preview.
    connect(m_picture, &QAbstractButton::clicked, this, [this] {
        const QString url = m_version.text(u"imageUrl");
        if (!url.isEmpty())
            emit preview(url);
    });
    connect(m_use, &QPushButton::clicked, this, [this] { emit makeMain(m_version.id()); });
}

void MaterialVersionCard::display(const JSON &version, bool inUse, bool busy)
{
    m_version = version;
    m_picture->setUrl(version.text(u"imageUrl"));
    const QString error = version.text(u"error");
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    const QString status = version.text(u"status");
    const QString progress = version.text(u"progress");
    // An empty progress reads as 0%. The text is set for any status, but the label shows only
    // while processing.
    m_progress->setText(QStringLiteral("生成中 · %1%").arg(progress.isEmpty() ? QStringLiteral("0") : progress));
    m_progress->setVisible(status == u"processing");
    const QString name = version.text(u"name");
    // An unnamed version is titled by its number: versionNumber 3 gives "版本 3".
    m_title->setText(name.isEmpty() ? QStringLiteral("版本 ") + version.text(u"versionNumber") : name);
    m_status->setValue(status);
    // The main version gets the mark only once it is completed; with any other status it shows the
    // disabled button instead.
    const bool current = inUse && status == u"completed";
    m_inUse->setVisible(current);
    m_use->setVisible(!current);
    m_use->setEnabled(!busy && status == u"completed");
    // The title tells the otherwise equal buttons of several cards apart for screen readers.
    m_use->setAccessibleName(QStringLiteral("使用此版本 ") + m_title->text());
    setAccessibleName(m_title->text()); // the card's name in the list of versions
}

QString MaterialVersionCard::titleText() const
{
    return m_title->text();
}

QString MaterialVersionCard::progressText() const
{
    // isVisibleTo() asks whether the label is shown within the card, so the answer holds even when
    // the card itself is not on screen.
    return m_progress->isVisibleTo(this) ? m_progress->text() : QString();
}
