/*
 * Lays out a title and a close button in one row and leads both the button's click and the Escape
 * shortcut to one callback. The header closes nothing itself; that is left to the callback.
 */
#include "ui/kit/sheets/SheetHeader.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>

SheetHeader::SheetHeader(const QString &title, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_close(std::move(close)), m_title(new QLabel(title, this)),
      m_closeButton(new SecondaryButton(QStringLiteral("关闭"), false, this))
{
    setObjectName(QStringLiteral("sheetHeader"));
    m_title->setObjectName(QStringLiteral("sheetHeaderTitle"));
    m_title->setFont(Fonts::headline());
    m_title->setTextFormat(Qt::PlainText);
    Tones::apply(m_title, Tone::text);
    m_closeButton->setObjectName(QStringLiteral("sheetHeaderClose"));
    m_closeButton->setAutoDefault(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 13); // the 13th pixel is the hairline
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addWidget(m_closeButton);

    // The check lets a header be built without a callback, since calling an empty std::function
    // throws.
    const auto closeNow = [this] {
        if (m_close)
            m_close();
    };
    connect(m_closeButton, &QPushButton::clicked, this, closeNow);
    // Escape anywhere in the sheet, also while a web page inside it has the focus.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // With a widget context the shortcut would work only while the header or a child of it had the
    // focus.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, closeNow);
}

QString SheetHeader::title() const
{
    return m_title->text();
}

void SheetHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // At a height of 50 this fills row 49, inside the bottom margin, so the line never runs under
    // the title or button.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Brand::border.resolve(this));
}
