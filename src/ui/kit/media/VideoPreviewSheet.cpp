/*
 * Stacks a preview header over a player in a sheet of fixed size. Both constructors end in the one
 * that takes an engine, which passes the engine on to the player and gives the header a callback
 * that rejects the dialog.
 */
#include "VideoPreviewSheet.h"

#include "ui/kit/media/NativePlayer.h"
#include "ui/kit/media/PreviewHeader.h"
#include "ui/kit/media/PreviewSizing.h"
#include "ui/kit/media/PlayerModule.h"

#include <QVBoxLayout>

VideoPreviewSheet::VideoPreviewSheet(QString url, QString title, QWidget *parent)
    : VideoPreviewSheet(PlayerModule::createEngine(), std::move(url), std::move(title), parent)
{
}

VideoPreviewSheet::VideoPreviewSheet(std::unique_ptr<MediaEngine> engine, QString url, QString title, QWidget *parent)
    : SheetDialog(parent, PreviewSizing::currentSheetSize())
{
    setObjectName(QStringLiteral("videoPreviewSheet"));
    setWindowTitle(title);
    setFixedSize(PreviewSizing::currentSheetSize());
    m_header = new PreviewHeader(title, url, true, [this] { reject(); }, this);
    m_player = new NativePlayer(std::move(engine), url, true, NativePlayer::unlimited, this);

    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(16, 16, 16, 16);
    inset->addWidget(m_player);
    body()->addWidget(m_header);
    // Stretch 1 gives the player the height the header leaves, less 16 pixels on each side.
    body()->addLayout(inset, 1);
}
