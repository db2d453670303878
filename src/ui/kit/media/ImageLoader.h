#pragma once

#include <QImage>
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
};
