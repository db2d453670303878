#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class ImageLoader;
class QTimer;

// A remote picture on a chip-coloured frame of a fixed aspect ratio. It asks for a resized
// copy first (640 wide, 1280 for detail) and, when that fails, for the plain address once;
// the "EmptyCover" placeholder stands for an empty address and for a picture that failed twice.
class Thumbnail final : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { fit, fill };
    enum class State { placeholder, loading, loaded };

    explicit Thumbnail(ImageLoader *loader, QString url = {}, qreal ratio = 1, bool detail = false,
                       ContentMode contentMode = ContentMode::fill, QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    void setRatio(qreal ratio);
    qreal ratio() const { return m_ratio; }
    void setDetail(bool detail);
    void setContentMode(ContentMode mode);

    State state() const { return m_state; }
    bool fallback() const { return m_fallback; }
    // The address of the current or last load; empty when nothing was asked for.
    QString requestedAddress() const { return m_requested; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reload();
    void startLoad();
    void loaded(const QImage &image);
    void setState(State state);
    QRectF frame() const;

    ImageLoader *m_loader;
    QString m_url;
    qreal m_ratio;
    bool m_detail;
    ContentMode m_contentMode;
    bool m_fallback = false;
    State m_state = State::placeholder;
    QString m_requested;
    QImage m_image;
    QPixmap m_scaled; // m_image drawn at the current frame size
    QPointer<QObject> m_request; // lives as long as the current load may deliver
    QTimer *m_spinner;
    int m_spinAngle = 0;
};
