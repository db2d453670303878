/*
 * Picks one of two sheet types by isVideo and gives the presenter a factory for it.
 */
#include "MediaPreview.h"

#include "ui/kit/media/ImagePreviewSheet.h"
#include "ui/kit/sheets/SheetPresenter.h"
#include "ui/kit/media/VideoPreviewSheet.h"

namespace MediaPreview {

SheetDialog *build(const PreviewMedia &media, ImageLoader *loader, QWidget *parent)
{
    if (media.isVideo)
        return new VideoPreviewSheet(media.url, media.title, parent);
    return new ImagePreviewSheet(media, loader, parent);
}

void present(SheetPresenter &presenter, const PreviewMedia &media, ImageLoader *loader, std::function<void()> onClosed)
{
    // media is captured by copy, loader as a bare pointer: the loader must still exist when the
    // factory runs.
    presenter.present(
        media.id(), [media, loader](QWidget *parent) { return build(media, loader, parent); }, std::move(onClosed));
}

} // namespace MediaPreview
