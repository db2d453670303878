/*
 * Builds a card of three form rows and keeps the appearance picker in step with the stored
 * preference. A chosen segment goes to AppearancePreference::setRaw(), and the picker is set again
 * from raw() when changed() arrives, so a write made elsewhere through the same object shows here
 * too. The picker has to exist before the first showAppearance(), which uses m_picker without a
 * null check. The reveal button calls the function handed in, and the version text is read once,
 * at construction.
 */
#include "ui/shell/settings/GeneralSettings.h"

#include "ui/kit/theme/Fonts.h"
#include "ui/kit/media/PlatformWords.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SegmentedPicker.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Tone.h"
#include "ui/shell/settings/AppearancePreference.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every row as high as its tallest control, so the three rows are evenly spaced.
constexpr int settingRowHeight = 32;

// The minimum height brings a row of plain text up to the rows with controls; selection by mouse
// lets the folder and the version be copied.
QLabel *mutedText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumHeight(settingRowHeight);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Tones::apply(label, Tone::muted);
    return label;
}

} // namespace

GeneralSettings::GeneralSettings(AppearancePreference *appearance, std::function<void()> revealDownloads,
                                 QWidget *parent)
    : QWidget(parent), m_appearance(appearance), m_revealDownloads(std::move(revealDownloads))
{
    setObjectName(QStringLiteral("generalSettings"));
    setFont(Fonts::callout()); // labels, segments and the button read at one size
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new SurfaceCard(12, this);
    auto *rows = new QFormLayout;
    rows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rows->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    rows->setVerticalSpacing(12);

    // Also sets m_picker, which segment() and showAppearance() dereference.
    rows->addRow(QStringLiteral("外观"), buildSegments());

    auto *downloads = new QWidget(card);
    auto *downloadsRow = new QHBoxLayout(downloads);
    downloadsRow->setContentsMargins(0, 0, 0, 0);
    downloadsRow->setSpacing(12);
    auto *folder = mutedText(QStringLiteral("下载/Miravel"), downloads);
    folder->setObjectName(QStringLiteral("downloadLocation"));
    m_reveal = new SecondaryButton(PlatformWords::revealInFileManager(), false, downloads);
    m_reveal->setObjectName(QStringLiteral("revealDownloads"));
    m_reveal->setFont(Fonts::callout());
    downloadsRow->addWidget(folder);
    downloadsRow->addWidget(m_reveal);
    downloadsRow->addStretch(1);
    rows->addRow(QStringLiteral("下载位置"), downloads);

    m_version = mutedText(versionText(), card);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    rows->addRow(QStringLiteral("版本"), m_version);

    card->content()->addLayout(rows);
    layout->addWidget(card);

    // Invoking an empty std::function throws std::bad_function_call, so without one a click does
    // nothing.
    connect(m_reveal, &QPushButton::clicked, this, [this] {
        if (m_revealDownloads)
            m_revealDownloads();
    });
    connect(m_appearance, &AppearancePreference::changed, this, &GeneralSettings::showAppearance);
    showAppearance();
}

QWidget *GeneralSettings::buildSegments()
{
    QList<SegmentedPicker::Item> items;
    // The raw value identifies a segment and the label is its text; the same raw values go to
    // setRaw() and select a segment in showAppearance().
    for (const Appearance appearance : Appearances::allCases())
        items.append({Appearances::rawValue(appearance), Appearances::label(appearance)});
    m_picker = new SegmentedPicker(items, m_appearance->raw(), this);
    m_picker->setObjectName(QStringLiteral("appearancePicker"));
    m_picker->setAccessibleName(QStringLiteral("外观"));
    connect(m_picker, &SegmentedPicker::chosen, this, [this](const QString &raw) { m_appearance->setRaw(raw); });
    // The stretch takes the spare width of the form row, so the picker stays at the left instead
    // of growing with the card.
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_picker);
    row->addStretch(1);
    return holder;
}

QAbstractButton *GeneralSettings::segment(Appearance appearance) const
{
    // Finds the button by the raw value its item was given in buildSegments().
    return m_picker->segment(Appearances::rawValue(appearance));
}

void GeneralSettings::showAppearance()
{
    // Exactly the stored value: an unknown one checks no segment.
    m_picker->setSelection(m_appearance->raw());
}

QString GeneralSettings::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("—") : version;
}
