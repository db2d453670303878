#pragma once

#include "core/JSON.h"

#include <QString>

#include <optional>

// Reading the state of long-running work out of service data and the client's own receipts.
// Nothing here fails: absent or malformed data reads as empty.

// The task a page shows: the receipt merged with the service version it follows (or the
// running one), or nothing when there is neither.
std::optional<JSON> taskDisplay(const std::optional<JSON> &receipt, const JSON &data);

// The production state of one material: its task, else its latest finished version, else
// {"status": "completed"} / {"status": "unsubmitted"} by whether its main version has an image.
JSON materialProductionTask(const JSON &material, const std::optional<JSON> &receipt);

// Whether a generation receipt refuses a new generation of its item: while it is submitted,
// waiting or running, and while its outcome is unknown until the item's data has been read again
// (a generation that may have reached the service is not sent a second time blindly).
bool refusesNewGeneration(const JSON &receipt);

// An "unknown" generation receipt once the item's data has been read again: a running version is
// the one it follows from then on; with none, the receipt stays "unknown" and is marked
// "settled", so it no longer refuses a new generation. Any other receipt comes back unchanged.
// `read` numbers the read that brought the item (reads are numbered from 1 in the order they are
// sent, within one run of the program): data asked for before the outcome became unknown does
// not show what the service made of the request, and leaves the receipt unchanged too.
JSON settledGeneration(const JSON &receipt, const JSON &item, quint64 read);

// Whether the receipt is an unknown generation that data of the read numbered `read` may not
// settle, since it was asked for before the outcome became unknown.
bool awaitsLaterRead(const JSON &receipt, quint64 read);

// The key under which an unconfirmed generation receipt keeps how many reads had been sent when
// its outcome became unknown; only a read numbered above it may settle the receipt. Without the
// key (an earlier run's receipt) any read may.
QString readsBeforeKey();

// Settles an "unknown" storyboard-extraction receipt from the episode's loaded storyboards.
JSON reconcileStoryboardExtraction(const JSON &receipt, const JSON &data);

// "processing", "failed", "completed" or "pending" for a project's episode analysis.
QString episodeAnalysisStatus(const JSON &project);

// Whether any analysis of the project is still running.
bool analysisNeedsRefresh(const JSON &project);

// Whether any version of a material or storyboard is running.
bool generationInProgress(const JSON &item);

// The version the main variant names, else the first completed one, else an empty object.
JSON mainVersion(const JSON &item);

// The version whose video a storyboard plays, else an empty object.
JSON playableVideoVersion(const JSON &storyboard);
