#pragma once

#include <QImage>
#include <QWidget>

class ImageLoader;

// A round user picture: the avatar image scaled to fill the circle, or the first character of
// the name while there is no image (no address, still loading, failed or unusable address).
class Avatar final : public QWidget {
    Q_OBJECT
public:
    // The thumbnail width requested whatever the drawn size.
    static constexpr int imageWidth = 128;

    // `loader` may be null: the initial is shown then.
    Avatar(ImageLoader *loader, QString url, QString name, int size, QWidget *parent = nullptr);

    // The first user-perceived character of a name; empty for an empty name.
    static QString initial(const QString &name);

    QString url() const { return m_url; }
    QString name() const { return m_name; }
    // Restarts the image load when the address changes.
    void setUrl(const QString &url);
    void setName(const QString &name);
    bool hasImage() const { return !m_image.isNull(); }

    QSize sizeHint() const override { return {m_size, m_size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    ImageLoader *m_loader;
    QString m_url;
    QString m_name;
    int m_size;
    QImage m_image;
};
