/*
 * Builds and runs the sign-in form on a card that is partly painted and partly made of child
 * widgets. Edits in either field are filtered to digits first, and only then do the buttons look
 * at the text. Two refreshes keep the buttons right: updateSignIn() for the sign-in button and
 * tick() for the send-code button, driven by field edits, store signals and a one-second timer.
 * Requests go to the store, whose busy flag and SMS deadline come back through those same
 * refreshes. The captcha and settings sheets are children of the view, each opened at most once at
 * a time.
 */
#include "ui/shell/LoginView.h"

#include "core/Graphemes.h"
#include "core/rules/Validation.h"
#include "store/AppStore.h"
#include "ui/kit/theme/Artwork.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/BrandLogo.h"
#include "ui/kit/controls/BusyRow.h"
#include "ui/kit/controls/ButtonStyles.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/sheets/SheetDialog.h"
#include "ui/kit/theme/Tone.h"
#include "ui/shell/captcha/CaptchaSheet.h"
#include "ui/shell/settings/ConnectionSettings.h"
#include "ui/shell/DigitFilter.h"
#include "ui/shell/SmsCountdown.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int cardRadius = 16;
constexpr int formMargin = 40;
// Lengths of the design that hold text: they grow with the desktop's text size.
constexpr int formWidth = 380;
constexpr int fieldHeight = 38;
constexpr int sendCodeWidth = 112;

} // namespace

LoginView::LoginView(AppStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_card(new QWidget(this)), m_timeline(new QTimer(this))
{
    setObjectName(QStringLiteral("loginView"));
    m_card->setObjectName(QStringLiteral("loginCard"));
    auto *cardLayout = new QHBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(buildArt(m_card));
    QWidget *form = buildForm(m_card);
    cardLayout->addWidget(form);
    // The design's card at the design's text size; larger text widens the form column and,
    // when the form needs it, makes the card taller.
    m_card->setFixedWidth(artWidth + form->maximumWidth());
    // At a text scale of 1 the width set above is 360 + 380 + 2 * 40 = 820, which matches
    // cardSize. The height is only a lower bound, so a taller form can push it past 520.
    m_card->setMinimumHeight(cardSize.height());
    m_card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_card, 0, 0, Qt::AlignCenter);

    // Both buttons depend on the busy flag, so both are refreshed.
    connect(m_store, &AppStore::busyChanged, this, [this] {
        updateSignIn();
        tick();
    });
    connect(m_store, &AppStore::smsDeadlineChanged, this, &LoginView::tick);
    m_timeline->setInterval(tickInterval);
    connect(m_timeline, &QTimer::timeout, this, &LoginView::tick);
    m_timeline->start();
    // The form must be built by now, since both calls read its fields and buttons. The timer first
    // fires after a full second, so without them the sign-in button would have no label and the
    // send-code button a stale state until then.
    updateSignIn();
    tick();
}

// The factory is handed over when openCaptcha() builds a sheet, so it has to be set before that.
void LoginView::setCaptchaViewFactory(CaptchaSheet::ViewFactory factory)
{
    m_captchaViewFactory = std::move(factory);
}

QWidget *LoginView::buildArt(QWidget *parent)
{
    // Drawn by paintEvent (picture and gradient); this column only places the caption.
    auto *art = new QWidget(parent);
    art->setObjectName(QStringLiteral("loginArt"));
    art->setFixedWidth(artWidth);
    auto *caption = new QWidget(art);
    // paintEvent() finds the caption by this name to place the shade behind it; renaming it here
    // alone would lose the shade without an error.
    caption->setObjectName(QStringLiteral("loginCaption"));
    auto *captionLayout = new QVBoxLayout(caption);
    captionLayout->setContentsMargins(28, 28, 28, 28);
    captionLayout->setSpacing(6);
    // The caption sits on dark artwork in either appearance, so the product name beside the
    // mark is white rather than the theme's text colour.
    auto *brand = new QWidget(caption);
    auto *brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(8);
    brandRow->addWidget(new BrandLogo(false, Fonts::scaled(32), brand));
    auto *name = new QLabel(QStringLiteral("Miravel"), brand);
    // 32 * 0.6 is 19.2, rounded to 19: the name is set smaller than the mark's 32 beside it.
    name->setFont(Fonts::system(qRound(32 * 0.6), QFont::Bold));
    Tones::apply(name, Tone::overArt);
    brandRow->addWidget(name);
    captionLayout->addWidget(brand, 0, Qt::AlignLeft);
    auto *tagline = new QLabel(QStringLiteral("让短剧制作，从灵感进入流程"), caption);
    tagline->setFont(Fonts::callout());
    Tones::apply(tagline, Tone::overArtSoft);
    captionLayout->addWidget(tagline, 0, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(art);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height and pushes the caption to the bottom of the column.
    layout->addStretch(1);
    layout->addWidget(caption);
    return art;
}

QLineEdit *LoginView::buildField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // The placeholder disappears once something is typed, so a screen reader needs the name set
    // separately.
    field->setAccessibleName(placeholder);
    field->setFixedHeight(Fonts::scaled(fieldHeight));
    field->setProperty("kitField", QStringLiteral("tall"));
    field->setFont(Fonts::body());
    // Hints only steer input methods and on-screen keyboards. They do not stop other characters
    // from being typed or pasted; filter() does that.
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    return field;
}

QWidget *LoginView::buildForm(QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("loginForm"));
    // A fixed width also sets the maximum width, which the constructor reads to work out the width
    // of the card.
    column->setFixedWidth(Fonts::scaled(formWidth) + 2 * formMargin);
    auto *outer = new QVBoxLayout(column);
    outer->setContentsMargins(formMargin, formMargin, formMargin, formMargin);
    // This stretch and its twin below the form share the spare height equally, which centres the
    // form when the card is taller than it needs.
    outer->addStretch(1);
    auto *form = new QVBoxLayout;
    form->setSpacing(16);
    outer->addLayout(form);
    outer->addStretch(1);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("欢迎来到Miravel"), column);
    title->setFont(Fonts::weighted(Fonts::title(), QFont::DemiBold));
    Tones::apply(title, Tone::text);
    auto *subtitle = new QLabel(QStringLiteral("使用手机号登录，首次登录将自动创建账号"), column);
    subtitle->setFont(Fonts::body());
    Tones::apply(subtitle, Tone::muted);
    heading->addWidget(title);
    heading->addWidget(subtitle);
    heading->setContentsMargins(0, 0, 0, 8); // 8 extra points after the heading
    form->addLayout(heading);

    m_phone = buildField(QStringLiteral("手机号"), QStringLiteral("phoneField"), column);
    form->addWidget(m_phone);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(8);
    m_code = buildField(QStringLiteral("六位验证码"), QStringLiteral("codeField"), column);
    m_sendCode = new SecondaryButton(QStringLiteral("获取验证码"), false, column);
    m_sendCode->setObjectName(QStringLiteral("sendCodeButton"));
    m_sendCode->setFixedWidth(Fonts::scaled(sendCodeWidth));
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(m_sendCode, 0, Qt::AlignVCenter);
    form->addLayout(codeRow);

    m_signIn = new QPushButton(column);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    ButtonStyles::primary(m_signIn, true);
    // The button gets no text of its own here; updateSignIn() passes the idle label to this row
    // together with the busy state.
    m_busyRow = new BusyRow(QStringLiteral("请稍候…"), m_signIn);
    form->addWidget(m_signIn);

    auto *note = new QLabel(QStringLiteral("获取验证码前需完成网易易盾安全验证。"), column);
    note->setFont(Fonts::caption());
    Tones::apply(note, Tone::muted);
    form->addWidget(note);
    form->addSpacing(4);

    m_settingsLink = new QPushButton(QStringLiteral("连接设置…"), column);
    m_settingsLink->setObjectName(QStringLiteral("connectionSettingsLink"));
    m_settingsLink->setFont(Fonts::callout());
    m_settingsLink->setFlat(true);
    m_settingsLink->setCursor(Qt::PointingHandCursor);
    m_settingsLink->setProperty("kitButton", QStringLiteral("link"));
    Tones::apply(m_settingsLink, Tone::muted);
    form->addWidget(m_settingsLink, 0, Qt::AlignLeft);

    // Inside a dialog, an auto-default button could be pressed by Return. Here Return belongs to
    // the fields' returnPressed handlers.
    for (QPushButton *button : {m_sendCode, m_signIn, m_settingsLink})
        button->setAutoDefault(false);

    // The order matters: tick() judges whether a code may be requested from the phone text, so the
    // filter has to clean it first.
    connect(m_phone, &QLineEdit::textChanged, this, [this] {
        filter(m_phone, DigitFilter::phoneLength);
        tick();
    });
    connect(m_code, &QLineEdit::textChanged, this, [this] { filter(m_code, DigitFilter::codeLength); });
    connect(m_phone, &QLineEdit::returnPressed, this, &LoginView::phoneReturned);
    connect(m_code, &QLineEdit::returnPressed, this, &LoginView::submit);
    connect(m_sendCode, &QPushButton::clicked, this, &LoginView::openCaptcha);
    connect(m_signIn, &QPushButton::clicked, this, &LoginView::submit);
    connect(m_settingsLink, &QPushButton::clicked, this, &LoginView::openSettings);
    return column;
}

// Reduces a field to its first `limit` digits and refreshes the sign-in button. Rewriting the text
// emits textChanged again, so this method runs nested once; that inner pass finds nothing to
// change and ends the recursion.
void LoginView::filter(QLineEdit *field, qsizetype limit)
{
    const QString text = field->text();
    const QString kept = DigitFilter::filtered(text, limit);
    // Untouched text is not set again, which would move the caret and clear the undo history for
    // nothing. With "138a0" and the caret at 4, the text before the caret filters to "138", so the
    // caret lands at 3 in "1380". It is worked out before setText(), which moves the caret to the
    // end.
    if (kept != text) {
        // The caret stays after what was kept of the text before it.
        const qsizetype caret = DigitFilter::filtered(QStringView(text).first(field->cursorPosition()), limit).size();
        field->setText(kept); // changes once more, to a text that passes unchanged
        field->setCursorPosition(int(caret));
    }
    updateSignIn();
}

// Return moves on to the code only from a valid number; otherwise the focus stays for correcting
// it.
void LoginView::phoneReturned()
{
    if (Validation::isPhone(m_phone->text()))
        m_code->setFocus(Qt::OtherFocusReason);
}

void LoginView::submit()
{
    // Return in the code field comes here whatever the state of the sign-in button, so its
    // conditions are tested again. Characters are counted rather than QString units, because a
    // digit outside the basic plane takes two units and would make a full field look too long.
    if (m_store->busy() || Graphemes::count(m_phone->text()) != DigitFilter::phoneLength
        || Graphemes::count(m_code->text()) != DigitFilter::codeLength)
        return;
    m_store->login(m_phone->text(), m_code->text());
}

// Keep these conditions equal to those in submit(), or an enabled button could do nothing when
// clicked.
void LoginView::updateSignIn()
{
    const bool busy = m_store->busy();
    m_busyRow->setBusy(busy, QStringLiteral("登录 / 注册"));
    m_signIn->setEnabled(!busy && Graphemes::count(m_phone->text()) == DigitFilter::phoneLength
                         && Graphemes::count(m_code->text()) == DigitFilter::codeLength);
}

void LoginView::tick()
{
    // The remaining time is worked out anew from the store's deadline and clock, not counted down
    // here. A late or missed tick therefore causes no drift, and a rebuilt view picks up a running
    // countdown.
    const qint64 remaining = SmsCountdown::remainingSeconds(m_store->smsDeadline(), m_store->now());
    const QString title = SmsCountdown::title(remaining);
    // Most refreshes leave the title as it is, and skipping those avoids needless layout and
    // repaint work.
    if (m_sendCode->text() != title)
        m_sendCode->setText(title);
    // Three things can hold the button back: seconds still to wait, a busy store, or the phone
    // text. The focus test below asks the window rather than the application, so it also works
    // while a sheet is the active window.
    const bool canRequest = SmsCountdown::canRequest(remaining, m_store->busy(), m_phone->text());
    // A keyboard user who asked for the code types it next. Qt would pass the focus of a button
    // it disables on down the chain, past the disabled sign-in button to "连接设置…".
    if (!canRequest && window()->focusWidget() == m_sendCode)
        m_code->setFocus(Qt::OtherFocusReason);
    // Disabling comes last, because a disabled button has already lost the focus and the test
    // above would no longer find it there.
    m_sendCode->setEnabled(canRequest);
}

void LoginView::openCaptcha()
{
    // The button's state can be up to a second old, so it is refreshed before it is relied on.
    tick();
    // The pointer clears itself when the sheet is deleted, so a second sheet has to wait until the
    // first is really gone.
    if (m_captchaSheet || !m_sendCode->isEnabled())
        return;
    // Both callbacks capture this view, which owns the sheet as its parent. The phone number is
    // read when the token arrives, not when the sheet opens.
    auto *sheet = new CaptchaSheet(
        m_store->captchaID(), [this](QString token) { m_store->sendCode(m_phone->text(), token); },
        [this](QString message) { m_store->setError(message); }, m_captchaViewFactory, this);
    m_captchaSheet = sheet;
    // Deletion is deferred to the event loop, because the sheet is still running its own code when
    // it emits finished().
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

void LoginView::openSettings()
{
    // The link does nothing while a settings sheet still exists.
    if (m_settingsSheet)
        return;
    auto *sheet = new SheetDialog(this);
    sheet->setObjectName(QStringLiteral("connectionSheet"));
    sheet->setWindowTitle(QStringLiteral("连接设置"));
    auto *form = new ConnectionSettings(m_store, false, sheet);
    // A short form in the standard sheet frame: centred rather than stuck to its top.
    sheet->body()->setContentsMargins(32, 24, 32, 24);
    sheet->body()->addStretch(1);
    sheet->body()->addWidget(form);
    sheet->body()->addStretch(1);
    // The form owns the save button; the sheet is only told which button confirms. The form asks
    // to be closed through dismissRequested, which accepts the sheet and so leads to its deletion.
    sheet->setConfirmButton(form->saveButton());
    connect(form, &ConnectionSettings::dismissRequested, sheet, &QDialog::accept);
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    m_settingsSheet = sheet;
    sheet->open();
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not pull the caret out of the code field.
    if (!event->spontaneous())
        m_phone->setFocus(Qt::OtherFocusReason);
}

QRect LoginView::cardRect() const
{
    return m_card->geometry();
}

// Paints what lies beneath the child widgets, from back to front: canvas, panel, artwork, caption
// shade, border. Qt draws the caption and the form on top afterwards.
void LoginView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Brand::canvas.resolve(this));

    // A one-pixel pen is centred on its path, so edges at half pixels fill whole ones. A card from
    // x = 0 to 820 gets a path from 0.5 to 819.5, whose stroke covers the outermost pixels without
    // blurring.
    const QRectF card = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, cardRadius, cardRadius);
    // The clips set from here on must be gone before the border is drawn; they would cut off its
    // outer half and everything right of the artwork.
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(card, Brand::panel.resolve(this));
    const QRectF art(card.topLeft(), QSizeF(artWidth, card.height()));
    // Intersecting keeps the rounded left corners; replacing the clip would let the picture cover
    // them with square ones.
    painter.setClipRect(art, Qt::IntersectClip);
    // Drawn for the column's shape, so filling it crops at most a sliver.
    const QPixmap picture = Artwork::filled(QStringLiteral("LoginArt"), art.size().toSize(), devicePixelRatioF());
    painter.drawPixmap(art.topLeft(), picture);
    if (const QWidget *caption = findChild<QWidget *>(QStringLiteral("loginCaption"))) {
        // The caption sits several widgets deep, so its origin is mapped into this view's
        // coordinates before painting.
        const QRectF behind(caption->mapTo(this, QPoint(0, 0)), QSizeF(caption->size()));
        QLinearGradient shade(behind.topLeft(), behind.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        // The shade runs from clear at the caption's top to 178 / 255, about 70 percent black, at
        // its bottom, which keeps the light text readable.
        shade.setColorAt(1, QColor(0, 0, 0, 178));
        painter.fillRect(behind, shade);
    }
    painter.restore();

    painter.setPen(QPen(Brand::border.resolve(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

