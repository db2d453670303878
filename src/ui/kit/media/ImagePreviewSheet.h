#pragma once

#include "ui/kit/media/PreviewMedia.h"
#include "ui/kit/sheets/SheetDialog.h"

#include <QImage>

class AspectBox;
class EmptyState;
class ImageLoader;
class PreviewHeader;
class QLabel;
class QStackedWidget;

// A large preview of an image: the preview header over the picture fitted into the remaining
// room, a spinner while it loads and a placeholder when it cannot be loaded. Sized from the
// window it covers when it is built.
class ImagePreviewSheet final : public SheetDialog {
    Q_OBJECT
public:
    ImagePreviewSheet(PreviewMedia media, ImageLoader *loader, QWidget *parent = nullptr);

    PreviewHeader *header() const { return m_header; }
    // "loading", "loaded" or "failed".
    QString phase() const;

private:
    void showImage(const QImage &image);

    PreviewMedia m_media;
    PreviewHeader *m_header;
    QStackedWidget *m_stack;
    QWidget *m_spinner;
    AspectBox *m_imageBox;
    QLabel *m_image;
    EmptyState *m_failed;
};
