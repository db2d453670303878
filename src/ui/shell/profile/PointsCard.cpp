/*
 * Lays out a points card once in the constructor and afterwards changes only its contents.
 * setInputs() stores a complete set of inputs and render() derives texts and visibility from it,
 * so nothing carries over from the previous set. An error replaces the amount with a dash and
 * hides the details and the expiry, while loading swaps the refresh button for a spinner. The
 * background is painted by hand, and the spinner's colour is set again when the palette changes.
 */
#include "ui/shell/profile/PointsCard.h"

#include "core/NumberText.h"
#include "core/rules/MediaRules.h"
#include "ui/kit/controls/AccessibleGroup.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/SymbolBinding.h"
#include "ui/kit/theme/Tone.h"
#include "ui/shell/profile/PointsAmountLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QLabel *label(const QString &objectName, const QFont &font, Tone tone, QWidget *parent)
{
    auto *result = new QLabel(parent);
    result->setObjectName(objectName);
    result->setFont(font);
    result->setTextFormat(Qt::PlainText);
    Tones::apply(result, tone);
    return result;
}

// A point entry counts while it still holds points: a positive number, or a text that reads as
// one. Any other kind of value (a truth value included) is no amount.
bool holdsPoints(const JSON &entry)
{
    const JSON value = entry[u"availablePoints"];
    std::optional<double> amount;
    if (value.isNumber())
        amount = value.doubleValue();
    else if (value.isString())
        amount = NumberText::toDouble(value.stringValue());
    // A missing or unreadable amount, zero and a negative number all count as holding nothing.
    return amount && *amount > 0;
}

// One of the two small balances: a muted caption above its amount.
QWidget *balanceColumn(const QString &caption, QLabel *value, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *title = label(QString(), Fonts::caption(), Tone::muted, column);
    title->setText(caption);
    layout->addWidget(title);
    // The label was created as a child of the card; from here on the column is its parent, so it
    // is shown, hidden and deleted with the column.
    value->setParent(column);
    layout->addWidget(value);
    return column;
}

// The translucent rounded background behind the two small balances. Its colour is resolved on each
// paint, so a change between light and dark needs just a repaint.
class DetailBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::canvas.resolve(Brand::isDark(palette()), 0.45));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

class VerticalRule final : public QWidget {
public:
    // The fixed size keeps the layout from stretching the line to the full height of the box.
    explicit VerticalRule(QWidget *parent) : QWidget(parent) { setFixedSize(1, 44); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Brand::border.resolve(this)); }
};

} // namespace

PointsCard::PointsCard(std::function<void()> refresh, QWidget *parent)
    : QFrame(parent), m_refreshAction(std::move(refresh)), m_sparkles(new QLabel(this)), m_refresh(new QToolButton(this)),
      m_spinner(new QProgressBar(this)), m_amount(new PointsAmountLabel(this)), m_error(new ErrorText({}, this)),
      m_details(new DetailBox(this)), m_frozen(label(QStringLiteral("pointsFrozen"), Fonts::title3(), Tone::text, this)),
      m_locked(label(QStringLiteral("pointsLocked"), Fonts::title3(), Tone::text, this)), m_spaceIcon(new QLabel(this)),
      m_space(label(QStringLiteral("pointsSpace"), Fonts::caption2(), Tone::muted, this)),
      m_expiry(label(QStringLiteral("pointsExpiry"), Fonts::caption2(), Tone::muted, this))
{
    setObjectName(QStringLiteral("pointsCard"));
    AccessibleGroup::install(this, QStringLiteral("我的积分"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = label(QStringLiteral("pointsTitle"), Fonts::headline(), Tone::text, this);
    title->setText(QStringLiteral("我的积分"));
    m_refresh->setObjectName(QStringLiteral("pointsRefresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setFocusPolicy(Qt::StrongFocus);
    m_refresh->setIconSize(QSize(16, 16));
    SymbolBinding::bind(m_refresh, {QStringLiteral("arrow.clockwise"), Brand::soft, 16});
    SymbolBinding::bind(m_sparkles, {QStringLiteral("sparkles"), Brand::green, 18});
    SymbolBinding::bind(m_spaceIcon, {QStringLiteral("square.stack.3d.up"), Brand::muted, 12});
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        // The card may be built with an empty function; calling one would throw
        // std::bad_function_call.
        if (m_refreshAction)
            m_refreshAction();
    });
    m_spinner->setObjectName(QStringLiteral("pointsSpinner"));
    m_spinner->setAccessibleName(QStringLiteral("正在加载积分"));
    // Equal limits of zero put a QProgressBar into its busy mode, which shows activity without a
    // percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 4);
    header->addWidget(m_sparkles);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_spinner, 0, Qt::AlignVCenter);
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    auto *balance = new QVBoxLayout;
    balance->setSpacing(4);
    auto *caption = label(QString(), Fonts::caption(), Tone::muted, this);
    caption->setText(QStringLiteral("可用余额"));
    m_amount->setObjectName(QStringLiteral("pointsAmount"));
    balance->addWidget(caption);
    balance->addWidget(m_amount);
    layout->addLayout(balance);

    m_error->setObjectName(QStringLiteral("pointsError"));
    layout->addWidget(m_error);
    m_details->setObjectName(QStringLiteral("pointsDetails"));
    auto *details = new QHBoxLayout(m_details);
    details->setContentsMargins(14, 14, 14, 14);
    // No general spacing, because the gap is wanted on one side alone: the 12 pixels added after
    // the rule keep the second column off it, while the first column's stretch separates it on the
    // left.
    details->setSpacing(0);
    details->addWidget(balanceColumn(QStringLiteral("冻结积分"), m_frozen, m_details), 1);
    details->addWidget(new VerticalRule(m_details), 0, Qt::AlignVCenter);
    details->addSpacing(12);
    details->addWidget(balanceColumn(QStringLiteral("升级锁定"), m_locked, m_details), 1);
    layout->addWidget(m_details);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(6);
    footer->addWidget(m_spaceIcon);
    footer->addWidget(m_space);
    footer->addStretch(1);
    footer->addWidget(m_expiry);
    layout->addLayout(footer);

    tintSpinner();
    // The default inputs have no error and are not loading, so the card starts with the refresh
    // button shown and the spinner, error and expiry hidden.
    render(m_inputs);
}

// Scans the entries once and keeps the smallest day count. With entries of 0 points in 1 day, 20
// points in 5 days and 10 points in 3 days, the first is skipped, 5 is taken and then replaced by
// 3, giving "最近到期 · 3 天".
std::optional<QString> PointsCard::expiryText(const JSON &points)
{
    std::optional<qint64> nearest;
    for (const JSON &entry : points.rows(u"balanceLots")) {
        if (!holdsPoints(entry))
            continue;
        const std::optional<qint64> days = entry.integer(u"expireInDays");
        // An entry without a day count is passed over, so it neither sets nor clears the nearest
        // one.
        if (days && (!nearest || *days < *nearest))
            nearest = days;
    }
    if (!nearest)
        return std::nullopt;
    // Zero and negative counts both read as today, so a negative number of days is never shown.
    if (*nearest <= 0)
        return QStringLiteral("最近到期 · 今天");
    return QStringLiteral("最近到期 · %1 天").arg(*nearest);
}

void PointsCard::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render(m_inputs);
}

void PointsCard::render(const Inputs &inputs)
{
    const bool failed = inputs.error.has_value();
    m_amount->setAmount(failed ? QStringLiteral("—")
                               : MediaRules::pointsAmount(inputs.points.text(u"availableBalance")));
    m_error->setText(inputs.error.value_or(QString()));
    m_error->setVisible(failed);
    m_details->setVisible(!failed);
    // Both balances are filled even while an error hides their box, so frozenText() and
    // lockedText() still reflect the points in the inputs.
    m_frozen->setText(MediaRules::pointsAmount(inputs.points.text(u"frozenBalance")));
    m_locked->setText(MediaRules::pointsAmount(inputs.points.text(u"upgradeLockedBalance")));
    m_space->setText(inputs.space.isEmpty() ? QStringLiteral("未选择空间") : inputs.space);
    const std::optional<QString> expiry = failed ? std::nullopt : expiryText(inputs.points);
    m_expiry->setText(expiry.value_or(QString()));
    m_expiry->setVisible(expiry.has_value());

    // Exactly one of the two is shown, so the refresh button cannot be clicked while loading.
    m_spinner->setVisible(inputs.loading);
    m_refresh->setVisible(!inputs.loading);
    // The button shows just an icon, so the tooltip and the accessible name carry its meaning, and
    // both must change together when a failure turns refreshing into retrying.
    const QString action = failed ? QStringLiteral("重试积分") : QStringLiteral("刷新积分");
    m_refresh->setToolTip(action);
    m_refresh->setAccessibleName(action);
}

QString PointsCard::frozenText() const
{
    return m_frozen->text();
}

QString PointsCard::lockedText() const
{
    return m_locked->text();
}

QString PointsCard::errorText() const
{
    return m_inputs.error ? m_error->text() : QString();
}

QString PointsCard::expiry() const
{
    // isHidden() reports whether the label itself was hidden. isVisible() would also be false
    // while the card or its window is not on screen, and the expiry would then read as empty.
    return m_expiry->isHidden() ? QString() : m_expiry->text();
}

QString PointsCard::spaceText() const
{
    return m_space->text();
}

bool PointsCard::spinning() const
{
    // Asks for the spinner's own hidden flag, as expiry() does for its label, so the answer holds
    // before the card is on screen.
    return !m_spinner->isHidden();
}

void PointsCard::tintSpinner()
{
    QPalette tint = m_spinner->palette();
    // The colour goes into the Highlight role, which Qt styles commonly use for the bar. A colour
    // set this way is fixed, so it does not follow the theme by itself.
    tint.setColor(QPalette::Highlight, Brand::green.resolve(this));
    m_spinner->setPalette(tint);
}

void PointsCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Setting the spinner's palette sends the change event to the spinner and not to this card, so
    // this does not call itself again.
    if (event->type() == QEvent::PaletteChange)
        tintSpinner();
}

void PointsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Brand::isDark(palette());
    // A one pixel pen is centred on its path, so the half pixel inset keeps the border inside the
    // widget. On a card 300 wide the path runs from 0.5 to 299.5 and the stroke covers 0 to 300.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::panel.resolve(dark));
    painter.drawRoundedRect(shape, 20, 20);
    // The wash is mostly transparent, so it needs the solid panel painted beneath it. It fades
    // from a faint green at the top left to nothing at the bottom right, and the same call draws
    // the border.
    QLinearGradient wash(shape.topLeft(), shape.bottomRight());
    wash.setColorAt(0, Brand::green.resolve(dark, 0.07));
    wash.setColorAt(1, Qt::transparent);
    painter.setBrush(wash);
    painter.setPen(QPen(Brand::green.resolve(dark, 0.18), 1));
    painter.drawRoundedRect(shape, 20, 20);
}
