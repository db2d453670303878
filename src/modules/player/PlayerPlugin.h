#pragma once

#include "ui/kit/media/PlayerModule.h"

#include <QObject>

// The player module's root object: hands out engines over QMediaPlayer.
class PlayerPlugin final : public QObject, public PlayerBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MiravelPlayerBackend_iid)
    Q_INTERFACES(PlayerBackend)
public:
    std::unique_ptr<MediaEngine> createEngine() override;
};
