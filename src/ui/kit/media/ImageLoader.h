#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

// Loads remote images for views. The callback runs only while receiver is alive; a null image
// means the load failed.
class ImageLoader {
public:
    using Callback = std::function<void(const QImage &image)>;

    virtual ~ImageLoader() = default;
    virtual void load(const QString &address, QObject *receiver, Callback done) = 0;

    // The picture as it will be shown: scaled down (never up) to fit into size, or to cover it
    // with KeepAspectRatioByExpanding, so a large picture shown small is never held at full
    // size. A loader that cannot scale delivers the full picture, so views still scale on paint.
    virtual void loadScaled(const QString &address, QSize size, Qt::AspectRatioMode mode, QObject *receiver,
                            Callback done)
    {
        Q_UNUSED(size);
        Q_UNUSED(mode);
        load(address, receiver, std::move(done));
    }
};
