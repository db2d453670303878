/*
 * Shows where a page's loading stands, as a spinner, a failure placeholder or an error row, with a
 * separate footnote for refresh errors. The widgets are built once in the constructor; after that
 * only their texts and visibility change. Each of the model's three change signals leads to
 * showState, which reads the whole state again instead of tracking what changed. Both buttons lead
 * to retry, which hands the source back to the model for another load. Model and source are held
 * by QPointer, so either may be destroyed before this widget.
 */
#include "ui/kit/page/PageStatus.h"

#include "ui/kit/theme/Brand.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/controls/ErrorText.h"
#include "ui/kit/theme/Fonts.h"
#include "ui/kit/page/PageModel.h"
#include "ui/kit/page/PageSource.h"
#include "ui/kit/controls/SecondaryButton.h"
#include "ui/kit/theme/Tone.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

PageStatus::PageStatus(PageModel *page, PageSource *source, QWidget *parent)
    : QWidget(parent), m_page(page), m_source(source), m_spinnerRow(new QWidget(this)),
      m_spinner(new QProgressBar(m_spinnerRow)), m_failure(new QWidget(this)),
      m_failureState(new EmptyState(QStringLiteral("加载失败"), {}, QStringLiteral("exclamationmark.triangle"),
                                    m_failure)),
      m_errorRow(new QWidget(this)), m_errorText(new ErrorText({}, m_errorRow)), m_footnote(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *spinnerLayout = new QHBoxLayout(m_spinnerRow);
    spinnerLayout->setContentsMargins(0, 60, 0, 60);
    m_spinner->setObjectName(QStringLiteral("pageSpinner"));
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    // An empty range puts the bar in its busy mode: it moves without claiming a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(160, 4);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    layout->addWidget(m_spinnerRow);

    auto *failureLayout = new QVBoxLayout(m_failure);
    failureLayout->setContentsMargins(0, 0, 0, 0);
    failureLayout->setSpacing(12);
    m_failureState->setObjectName(QStringLiteral("pageFailure"));
    auto *reloadButton = new SecondaryButton(QStringLiteral("重新加载"), false, m_failure);
    reloadButton->setObjectName(QStringLiteral("pageReloadButton"));
    connect(reloadButton, &QPushButton::clicked, this, &PageStatus::retry);
    failureLayout->addWidget(m_failureState);
    failureLayout->addWidget(reloadButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_failure);

    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_errorText->setObjectName(QStringLiteral("pageError"));
    auto *retryButton = new QPushButton(QStringLiteral("重试"), m_errorRow);
    retryButton->setObjectName(QStringLiteral("pageRetryButton"));
    connect(retryButton, &QPushButton::clicked, this, &PageStatus::retry);
    errorLayout->addWidget(m_errorText, 1, Qt::AlignVCenter);
    errorLayout->addWidget(retryButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_errorRow);

    m_footnote->setObjectName(QStringLiteral("pageRefreshError"));
    m_footnote->setTextFormat(Qt::PlainText); // the service's text, shown as sent
    m_footnote->setFont(Fonts::footnote());
    m_footnote->setWordWrap(true);
    Tones::apply(m_footnote, Tone::muted);
    layout->addWidget(m_footnote);

    connect(page, &PageModel::loadedChanged, this, &PageStatus::showState);
    connect(page, &PageModel::errorChanged, this, &PageStatus::showState);
    connect(page, &PageModel::refreshErrorChanged, this, &PageStatus::showState);
    tint();
    // The signals report only later changes, so the state the model is already in has to be shown
    // here.
    showState();
}

void PageStatus::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // tint() sets the palette of the spinner alone, so it does not bring another PaletteChange to
    // this widget.
    if (event->type() == QEvent::PaletteChange)
        tint();
}

void PageStatus::showState()
{
    if (!m_page)
        return;
    const bool loaded = m_page->loaded();
    const std::optional<QString> &error = m_page->error();
    // At most one of the three rows shows. Not loaded and no error gives the spinner; not loaded
    // with an error gives the placeholder; loaded with an error gives the error row; loaded
    // without one gives none.
    m_spinnerRow->setVisible(!loaded && !error);
    m_failure->setVisible(!loaded && error);
    m_errorRow->setVisible(loaded && error);
    // Both texts are set whichever row is visible. Without an error they keep the old message,
    // unseen because both rows are hidden.
    if (error) {
        m_failureState->setDetail(*error);
        m_errorText->setText(*error);
    }
    const std::optional<QString> &refreshError = m_page->refreshError();
    m_footnote->setText(refreshError.value_or(QString()));
    // Presence decides, not content: a refresh error that is present but empty still shows the
    // footnote.
    m_footnote->setVisible(refreshError.has_value());
    // With nothing to say it takes no room, not even the spacing of the column around it, so a
    // page's first line sits where it does on a page without a status.
    if (parentWidget()) // a widget of its own would become a window
        setVisible((!loaded || error) || refreshError.has_value());
}

void PageStatus::retry()
{
    // Does nothing once either object is gone, since both pointers then read as null.
    if (m_page && m_source)
        m_page->startReload(m_source);
}

void PageStatus::tint()
{
    // Starts from the spinner's current palette so that only the highlight role, which colours the
    // bar, changes. The colour is resolved against this widget, so it has to be set again when the
    // palette changes.
    QPalette palette = m_spinner->palette();
    palette.setColor(QPalette::Highlight, Brand::green.resolve(this));
    m_spinner->setPalette(palette);
}
