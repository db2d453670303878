#pragma once

#include "ui/kit/media/MediaEngine.h"

#include <QList>

// A scripted engine: records what the controller asks of it; the test emits its reports.
class FakeMediaEngine final : public MediaEngine {
public:
    struct Log {
        int plays = 0;
        int pauses = 0;
        QList<float> rates;          // setRate calls
        float defaultRate = 1.0f;
        QList<qint64> seeks;
        QList<QUrl> sources;         // setSource calls
        bool muted = false;
        bool playing = false;
    };

    // The log outlives the engine so a test can read it after the view is gone.
    explicit FakeMediaEngine(Log *log) : m_log(log) {}

    void setSource(const QUrl &url) override { m_log->sources << url; m_source = url; }
    QUrl source() const override { return m_source; }
    void setVideoOutput(QObject *) override {}
    void play() override { ++m_log->plays; m_log->playing = true; }
    void pause() override { ++m_log->pauses; m_log->playing = false; }
    void setRate(float rate) override { m_log->rates << rate; m_log->playing = rate > 0; }
    void setDefaultRate(float rate) override { m_log->defaultRate = rate; }
    bool isPlaying() const override { return m_log->playing; }
    void setMuted(bool muted) override { m_log->muted = muted; }
    qint64 position() const override { return 0; }
    qint64 duration() const override { return 0; }
    void setPosition(qint64 position) override { m_log->seeks << position; }

private:
    Log *m_log;
    QUrl m_source;
};
