#include "ui/kit/media/PlayerModule.h"

#include "ui/kit/media/ModuleLoader.h"

#include <QTimer>

PlayerBackend::~PlayerBackend() = default;

namespace {

// Stands in for the engine when the module is missing: every item fails with the reason.
class UnavailableMediaEngine final : public MediaEngine {
public:
    explicit UnavailableMediaEngine(QString reason) : m_reason(std::move(reason)) {}

    void setSource(const QUrl &url) override
    {
        m_source = url;
        if (url.isEmpty())
            return;
        // Later, like a real item: the controller hears of it once it is listening.
        QTimer::singleShot(0, this, [this] { emit itemFailed(m_reason); });
    }
    QUrl source() const override { return m_source; }
    void setVideoOutput(QObject *) override {}
    void play() override {}
    void pause() override {}
    void setRate(float) override {}
    void setDefaultRate(float) override {}
    bool isPlaying() const override { return false; }
    void setMuted(bool) override {}
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    void setPosition(qint64) override {}

private:
    QString m_reason;
    QUrl m_source;
};

} // namespace

namespace PlayerModule {

QString defaultModule()
{
    return QStringLiteral("miravel_player");
}

std::unique_ptr<MediaEngine> createEngine(const QString &module)
{
    QString error;
    if (auto *backend = qobject_cast<PlayerBackend *>(ModuleLoader::instance(module, &error)))
        return backend->createEngine();
    qWarning("Video playback is unavailable: %s", qPrintable(error));
    return std::make_unique<UnavailableMediaEngine>(QStringLiteral("播放组件加载失败"));
}

} // namespace PlayerModule
