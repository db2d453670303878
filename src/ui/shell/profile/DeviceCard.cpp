/*
 * Shows one device row as a card and reports a click on its button through removeRequested,
 * carrying the id stored by the latest display() call. The same card can be displayed again with
 * another row, so display() sets text, visibility and enabled state afresh each time. name() and
 * status() read back what the labels show.
 */
#include "ui/shell/profile/DeviceCard.h"

#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/controls/SurfaceCard.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

#include <QLabel>
#include <QVBoxLayout>

DeviceCard::DeviceCard(QWidget *parent)
    : QWidget(parent), m_name(new QLabel), m_status(new QLabel),
      m_remove(new SecondaryButton(QStringLiteral("移除设备"), false))
{
    setObjectName(QStringLiteral("deviceCard"));
    auto *card = new SurfaceCard(12, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    m_name->setObjectName(QStringLiteral("deviceName"));
    m_name->setFont(Fonts::headline());
    // Without this QLabel guesses the format, and a device name that looks like markup would be
    // rendered as rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    Tones::apply(m_name, Tone::text);
    m_status->setObjectName(QStringLiteral("deviceStatus"));
    m_status->setFont(Fonts::body());
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    Tones::apply(m_status, Tone::muted);
    m_remove->setObjectName(QStringLiteral("deviceRemove"));
    card->content()->addWidget(m_name);
    card->content()->addWidget(m_status);
    card->content()->addWidget(m_remove, 0, Qt::AlignLeft);
    connect(m_remove, &QPushButton::clicked, this, [this] { emit removeRequested(m_id); });
}

QString DeviceCard::deviceName(const JSON &device)
{
    const QString name = device.text(u"deviceName");
    return name.isEmpty() ? QStringLiteral("未知设备") : name;
}

void DeviceCard::display(const JSON &device, bool busy)
{
    m_id = device.id();
    const bool current = device.flag(u"current");
    const QString name = deviceName(device);
    m_name->setText(name);
    setAccessibleName(name); // the card's name in the list of devices
    // The constructor applied the muted tone and m_current starts false, so a first row that is
    // not current needs no change of colour.
    if (current != m_current)
        Tones::apply(m_status, current ? Tone::green : Tone::muted);
    m_current = current;
    m_status->setText(current ? QStringLiteral("当前设备") : device.text(u"lastSeenAt"));
    // A row without a last activity hides the label, so the layout leaves no gap for it.
    m_status->setVisible(!m_status->text().isEmpty());
    m_remove->setVisible(!current);
    m_remove->setEnabled(!busy);
    m_remove->setAccessibleDescription(name);
}

QString DeviceCard::name() const
{
    return m_name->text();
}

QString DeviceCard::status() const
{
    return m_status->text();
}
