#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class ImageLoader;

// The profile page's user picture: a light green circle with the person symbol while there is
// no address; otherwise the remote image filling the circle, and the product logo while it
// loads or when it cannot be loaded.
class ProfileAvatar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 64;
    // The thumbnail width requested, for sharp pictures on high-density screens.
    static constexpr int imageWidth = 192;

    // `loader` may be null: the logo stands in for every address then.
    explicit ProfileAvatar(ImageLoader *loader, QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    ImageLoader *m_loader;
    QString m_url;
    QImage m_image;
};
