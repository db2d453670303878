#pragma once

#include "ui/kit/sheets/SheetDialog.h"

#include <memory>

class MediaEngine;
class NativePlayer;
class PreviewHeader;

// A large preview of a video: the preview header over a player that starts at once and takes
// all the remaining room. Sized from the window it covers when it is built.
class VideoPreviewSheet final : public SheetDialog {
    Q_OBJECT
public:
    VideoPreviewSheet(QString url, QString title, QWidget *parent = nullptr);
    // Plays through the given engine (tests pass a fake).
    VideoPreviewSheet(std::unique_ptr<MediaEngine> engine, QString url, QString title, QWidget *parent = nullptr);

    PreviewHeader *header() const { return m_header; }
    NativePlayer *player() const { return m_player; }

private:
    PreviewHeader *m_header;
    NativePlayer *m_player;
};
