#pragma once

#include "core/JSON.h"

#include <QList>
#include <QString>

#include <optional>

// What the setup page shows about a project's script and its analysis into episodes, derived
// from the page data each time it changes.
struct ScriptAnalysis {
    // The first thing still missing before the analysis may start.
    enum class Hint { none, script, models, style };

    struct Phase {
        QString label;
        QString state;
        bool failed = false;
    };

    bool hasScript = false;
    QString status; // "processing", "failed", "completed" or "pending"
    bool running = false;
    bool finished = false;
    int total = 0;
    int completed = 0;
    int failed = 0;
    bool modelsReady = false;
    bool styleSet = false;

    static ScriptAnalysis from(const JSON &project);

    // The script card's two lines.
    static QString scriptTitle(const JSON &project);
    static QString scriptDetail(const JSON &project);

    QString message() const;
    // "共 N 集 · 已完成 C 集 · 失败 F 集"; empty without episodes.
    QString countLine() const;
    bool countIsDanger() const { return failed > 0; }
    // Completed plus failed, while the analysis runs over a known list.
    std::optional<int> progress() const;
    bool waitingForEpisodes() const { return running && total == 0; }
    // The phases the service reports, in role, scene, prop order.
    static QList<Phase> phases(const JSON &project);
    bool buttonVisible() const { return !finished; }
    QString buttonTitle() const;
    // `held`: an analysis whose outcome is unknown waits for the project to be read again.
    bool buttonEnabled(bool busy, bool held) const;
    Hint hint() const;
    static QString hintText(Hint hint);
};
