#pragma once

#include "ui/kit/media/PreviewMedia.h"

#include <functional>

class ImageLoader;
class SheetDialog;
class SheetPresenter;
class QWidget;

// Opens the preview sheet of a medium: the video sheet for a video, the image sheet otherwise,
// whatever the address ends with.
namespace MediaPreview {

SheetDialog *build(const PreviewMedia &media, ImageLoader *loader, QWidget *parent);

// Shows the medium's preview through the screen's presenter, keyed by its address: another
// address replaces the open preview. onClosed runs when the user closes it.
void present(SheetPresenter &presenter, const PreviewMedia &media, ImageLoader *loader, std::function<void()> onClosed);

} // namespace MediaPreview
