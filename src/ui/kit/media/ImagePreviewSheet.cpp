/*
 * Builds a sheet with a header above a stack of three pages: spinner, picture and failure notice.
 * The constructor starts the load and showImage() later picks the page from its result. No
 * separate state is kept, since phase() reads it back from the page on show.
 */
#include "ImagePreviewSheet.h"

#include "ui/kit/controls/AspectBox.h"
#include "ui/kit/controls/EmptyState.h"
#include "ui/kit/media/ImageLoader.h"
#include "ui/kit/media/PreviewHeader.h"
#include "ui/kit/media/PreviewSizing.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QWidget *makeSpinner(QWidget *parent)
{
    auto *area = new QWidget(parent);
    auto *layout = new QVBoxLayout(area);
    auto *bar = new QProgressBar(area);
    bar->setObjectName(QStringLiteral("previewSpinner"));
    bar->setRange(0, 0); // busy
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    layout->addStretch(1);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return area;
}

} // namespace

ImagePreviewSheet::ImagePreviewSheet(PreviewMedia media, ImageLoader *loader, QWidget *parent)
    : SheetDialog(parent, PreviewSizing::currentSheetSize()), m_media(std::move(media))
{
    setObjectName(QStringLiteral("imagePreviewSheet"));
    // The parameter has been moved from by now, so only m_media may be read here and below.
    setWindowTitle(m_media.title);
    setFixedSize(PreviewSizing::currentSheetSize());
    // An image preview downloads as an image whatever the medium says.
    m_header = new PreviewHeader(m_media.title, m_media.url, false, [this] { reject(); }, this);

    m_stack = new QStackedWidget(this);
    m_spinner = makeSpinner(m_stack);
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("previewImage"));
    // The label stretches the picture to its own size, so keeping the proportions is left to the
    // box around it.
    m_image->setScaledContents(true);
    // The square ratio holds only until showImage() knows the real one.
    m_imageBox = new AspectBox(1.0, m_image, m_stack);
    m_failed = new EmptyState(QStringLiteral("图片加载失败"), QString(), QStringLiteral("photo"), m_stack);
    m_failed->setObjectName(QStringLiteral("previewImageFailed"));
    // The first page added to a stack becomes the current one, which is why the spinner shows
    // without being selected.
    m_stack->addWidget(m_spinner);
    m_stack->addWidget(m_imageBox);
    m_stack->addWidget(m_failed);

    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(16, 16, 16, 16);
    inset->addWidget(m_stack);
    body()->addWidget(m_header);
    body()->addLayout(inset, 1);

    // An address that does not parse shows the spinner: there is nothing to load.
    const QUrl url(m_media.url, QUrl::StrictMode);
    // Comes last because a loader may call back at once, and showImage() needs the finished stack.
    // Passing the sheet as receiver keeps the callback from running after it is gone. Without a
    // loader or a usable address the spinner stays and phase() remains "loading".
    if (loader && url.isValid() && !m_media.url.isEmpty())
        loader->load(m_media.url, this, [this](const QImage &image) { showImage(image); });
}

QString ImagePreviewSheet::phase() const
{
    if (m_stack->currentWidget() == m_imageBox)
        return QStringLiteral("loaded");
    if (m_stack->currentWidget() == m_failed)
        return QStringLiteral("failed");
    return QStringLiteral("loading");
}

void ImagePreviewSheet::showImage(const QImage &image)
{
    // A null image has a height of zero, so it must be turned away before the division below.
    if (image.isNull()) {
        m_stack->setCurrentWidget(m_failed);
        return;
    }
    m_image->setPixmap(QPixmap::fromImage(image));
    // The cast keeps the fraction: 1200 by 800 gives 1.5, where whole numbers would give 1. The
    // ratio is set before the page is switched, so the picture doesn't first appear square.
    m_imageBox->setRatio(qreal(image.width()) / qreal(image.height()));
    m_stack->setCurrentWidget(m_imageBox);
}
