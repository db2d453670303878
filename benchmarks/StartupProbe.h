#pragma once

// What a started window reports to bench_startup: the phases inside the process and the peak
// resident memory by its first drawn frame. Qt only, so the floor program links nothing else.
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace StartupProbe {

// The process's peak resident set so far, in KiB (0 where the kernel does not tell).
inline long long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Reports once the first paint of a widget of the main window has been drawn (a label that
// has not drawn its text yet has not loaded a font either), then leaves at once: tearing down is
// not part of the start.
class FirstPaint final : public QObject {
public:
    FirstPaint(QWidget *window, const QElapsedTimer *clock, qint64 appReady, qint64 shown)
        : m_window(window), m_clock(clock), m_appReady(appReady), m_shown(shown)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_painting && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_painting = true;
            // Runs once the frame this paint belongs to has been drawn and flushed.
            QTimer::singleShot(0, this, [this] {
                // Phases inside the process, from the start of main().
                std::printf("shown application=%lld shown=%lld painted=%lld peakKiB=%lld\n",
                            static_cast<long long>(m_appReady), static_cast<long long>(m_shown),
                            static_cast<long long>(m_clock->elapsed()), peakResidentKiB());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    const QElapsedTimer *m_clock;
    qint64 m_appReady;
    qint64 m_shown;
    bool m_painting = false;
};

// A start that shows nothing within the time leaves with a "timeout" line.
inline void giveUpAfter(QObject *context, int milliseconds)
{
    QTimer::singleShot(milliseconds, context, [] {
        std::fputs("timeout\n", stdout);
        std::_Exit(2);
    });
}

} // namespace StartupProbe
