#pragma once

#include "core/JSON.h"

#include <QString>

#include <optional>

// Reading the state of long-running work out of service data and the client's own receipts.
// Nothing here fails: absent or malformed data reads as empty.

// A new receipt of a labelled operation whose request is about to be sent.
JSON submittedReceipt(const QString &label, qint64 submittedAt);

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

// Whether the receipt's outcome is unknown and no read since has settled it. Work that may have
// been taken and charged is not sent a second time blindly: its operation's next press is held
// back until a read sent after the outcome became unknown settles it.
bool outcomeUnsettled(const JSON &receipt);

// Whether the task is an unknown outcome that a read has settled (see settledWithoutWork): the
// read showed no work of it, so there is nothing left to confirm and nothing to show for it.
bool outcomeSettledWithoutWork(const JSON &task);

// Whether the task's work is still to come: waiting, running, or an unknown outcome that no read
// has settled yet. A page showing such a task polls; a settled one does not.
bool workOutstanding(const JSON &task);

// An unsettled receipt that data of the read numbered `read` shows no work of: it stays "unknown"
// and is marked "settled", so it no longer holds its operation back. Unchanged when the read was
// sent before the outcome became unknown (see awaitsLaterRead), and for any other receipt.
JSON settledWithoutWork(const JSON &receipt, quint64 read);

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

// reconcileStoryboardExtraction, and then an extraction whose unknown outcome the episode's list,
// read by the read numbered `read`, shows no work of is settled without it (settledWithoutWork).
// A page whose storyboards failed to load shows nothing either way, and a read sent before the
// outcome became unknown (awaitsLaterRead) changes nothing, with or without the earlier list.
JSON settledStoryboardExtraction(const JSON &receipt, const JSON &data, quint64 read);

// An analysis receipt in line with the project's aggregate analysis status: a status other than
// "pending" that differs from the receipt's becomes its status (an unknown outcome shows its work
// so); "pending" shows no work of an unknown outcome (settledWithoutWork).
JSON reconciledAnalysis(const JSON &receipt, const JSON &project, quint64 read);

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
