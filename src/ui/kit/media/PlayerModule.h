#pragma once

#include "ui/kit/media/MediaEngine.h"

#include <QString>
#include <QtPlugin>

#include <memory>

// What the player module offers: engines that play through the platform's media stack.
class PlayerBackend {
public:
    virtual ~PlayerBackend(); // defined once, so its type information lives in the kit alone
    virtual std::unique_ptr<MediaEngine> createEngine() = 0;
};

#define MiravelPlayerBackend_iid "app.miravel.PlayerBackend/1"
Q_DECLARE_INTERFACE(PlayerBackend, MiravelPlayerBackend_iid)

namespace PlayerModule {

QString defaultModule();

// An engine from the module; when the module cannot be loaded, an engine whose every item fails,
// so the player shows its failure row instead of a picture.
std::unique_ptr<MediaEngine> createEngine(const QString &module = defaultModule());

} // namespace PlayerModule
