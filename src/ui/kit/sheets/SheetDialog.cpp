#include "ui/kit/sheets/SheetDialog.h"

#include "ui/kit/controls/ActionButton.h"
#include "ui/kit/theme/Brand.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/KitStyleSheet.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/theme/Tone.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SheetDialog::SheetDialog(QWidget *parent, QSize minimum)
    : QDialog(parent), m_root(new QVBoxLayout(this)), m_body(new QVBoxLayout)
{
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimum);
    resize(preferredSize(minimum));
    m_root->setContentsMargins(1, 1, 1, 1); // the edge (see paintEvent) stays clear of the content
    m_root->setSpacing(0);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    m_root->addLayout(m_body, 1);
}

void SheetDialog::ensureToolbar()
{
    if (m_toolbar)
        return;
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("sheetToolbar"));
    m_toolbarLayout = new QHBoxLayout(m_toolbar);
    m_toolbarLayout->setContentsMargins(16, 12, 16, 12);
    m_toolbarLayout->setSpacing(12);
    m_title = new QLabel(windowTitle(), m_toolbar);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Fonts::headline());
    m_title->setAlignment(Qt::AlignCenter);
    Tones::apply(m_title, Tone::text);
    m_toolbarLayout->addStretch(1);
    m_toolbarLayout->addWidget(m_title, 0);
    m_toolbarLayout->addStretch(1);
    m_root->insertWidget(0, m_toolbar);
}

void SheetDialog::setNavigationTitle(const QString &title)
{
    setWindowTitle(title);
    ensureToolbar();
    m_title->setText(title);
}

QString SheetDialog::navigationTitle() const
{
    return windowTitle();
}

QPushButton *SheetDialog::addCancelButton(const QString &text)
{
    ensureToolbar();
    auto *button = new SecondaryButton(text.isEmpty() ? QStringLiteral("取消") : text, false, m_toolbar);
    button->setObjectName(QStringLiteral("sheetCancel"));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    m_toolbarLayout->insertWidget(0, button);
    return button;
}

QPushButton *SheetDialog::addConfirmButton(const QString &text)
{
    ensureToolbar();
    auto *button = new ActionButton(text, {}, false, m_toolbar);
    button->setObjectName(QStringLiteral("sheetConfirm"));
    setConfirmButton(button);
    m_toolbarLayout->addWidget(button);
    return button;
}

void SheetDialog::setConfirmButton(QPushButton *button)
{
    button->setAutoDefault(false);
    button->setDefault(true);
}

// The canvas with the edge of an alert: a sheet is a surface of its own over the page behind,
// which a desktop may not set off with a shadow.
void SheetDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Brand::canvas.resolve(this));
    painter.setPen(KitStyleSheet::surfaceEdge(Brand::isDark(palette())));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
