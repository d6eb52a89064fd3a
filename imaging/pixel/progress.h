// The progress and stop record of every long operation, and the routines that
// fill it and report through it. The caller supplies the event that receives
// percentages, the object named as its sender and a Boolean stop flag; the
// operation keeps its own step arithmetic (val, tot, per1, per2) in the record.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <string>

struct TProgressRec {
  TIEProgressEvent OnProgress;  // may be empty
  TObject* Sender = nullptr;    // borrowed; may be null
  int32_t val = 0;              // the operation's step counter
  int32_t tot = 0;              // the operation's step total
  double per1 = 0;              // percent per step, normally 100 / steps
  double per2 = 0;              // a second such factor
  bool* Aborting = nullptr;     // borrowed stop flag; may be null
  // The stop flag that TProgressLocalAbort lends the record while the
  // caller gave none; nothing else reads or writes it.
  bool LocalAborting = false;
};

// Start value of the "last percentage" that the routines make for themselves:
// a report of -99 is the one value that never reaches the event through them.
constexpr int32_t kProgressNoLast = -99;

// Sender, event and flag from the arguments, counters at 0. The second form
// fills a record the caller holds.
TProgressRec ProgressInit(TObject* Sender, const TIEProgressEvent& OnProgress, bool* Aborting);
void ProgressInit(TProgressRec& Progress, TObject* Sender, const TIEProgressEvent& OnProgress, bool* Aborting);

// No sender, no event, only the flag; ClearFlag sets it to false first.
TProgressRec ProgressInitAbortOnly(bool& Aborting, bool ClearFlag);
void ProgressInitAbortOnly(TProgressRec& Progress, bool& Aborting, bool ClearFlag);

// As ProgressInitAbortOnly, but a null flag is neither cleared nor carried.
TProgressRec ProgressInitAbortOnlyPtr(bool* Aborting, bool ClearFlag);
void ProgressInitAbortOnlyPtr(TProgressRec& Progress, bool* Aborting, bool ClearFlag);

// Calls the event with per when it differs from Last (then stores per into
// Last) and returns whether the operation may go on: false once the stop flag
// is set. An exception from the event is swallowed: Last stays, the result
// is true and the flag is not looked at for that report.
bool ProgressReportChanged(const TProgressRec& Progress, int32_t per, int32_t& Last);

// ProgressReportChanged with a throw-away Last: every call reaches the event.
bool ProgressReport(const TProgressRec& Progress, int32_t per);

// For loops that hold an event rather than a record: calls it when assigned
// and per differs from Last, then stores per. No stop test, no exception guard.
void ProgressFireChanged(const TIEProgressEvent& OnProgress, TObject* Sender, int32_t per, int32_t& Last);

// ProgressFireChanged with a throw-away Last: calls the event whatever was
// reported before.
void ProgressReset(const TIEProgressEvent& OnProgress, TObject* Sender, int32_t per);

// Sets the record's stop flag when it has one. A reader that finds its data
// damaged or cut short may stop so, without a reason: the I/O front end
// then says the file is damaged and names its format. Any other cause (no
// memory, a variant the reader does not know, no engine) goes through
// ProgressFail with its reason.
inline void ProgressSetAbort(TProgressRec& Progress) {
  if (Progress.Aborting != nullptr) *Progress.Aborting = true;
}

// Clears the record's stop flag when it has one, and the reason recorded on
// this thread (a failure that no longer stands has none): for the few
// readers that start afresh, or that count what they got as a success
// after a failure.
void ProgressClearAbort(TProgressRec& Progress);

// Sets the stop flag and records why, in words a user can read ("Truncated
// PNG file"). The reason is kept per thread (codecs run to completion on the
// caller's thread) until the next ProgressTakeFailure, which the I/O front
// end calls around each codec call to report it.
void ProgressFail(TProgressRec& Progress, const char* Reason);
// The reason recorded by the last ProgressFail on this thread, then cleared;
// empty when none was recorded since the last call.
std::string ProgressTakeFailure();

// Records that the data ended before the picture was whole, in words a user
// can read ("GIF image data ends early"), where the reader keeps what it
// decoded: unlike ProgressFail the read goes on and counts as a success,
// and the I/O front end tells the reason (LastError) beside it. Kept per
// thread like a failure's reason, the first one standing, until the next
// ProgressTakeWarning, which the front ends call before each codec call.
void ProgressWarn(const char* Reason);
// The reason recorded by the first ProgressWarn on this thread since the
// last ProgressTakeWarning; empty when none was. It stays, so that a front
// end that loads through another (a multi-frame load of frames read by the
// single-image one) finds it too.
std::string ProgressWarning();
// The same, then cleared.
std::string ProgressTakeWarning();

// Whether the record has a stop flag and it is set.
inline bool ProgressAborted(const TProgressRec& Progress) {
  return Progress.Aborting != nullptr && *Progress.Aborting;
}

// While it lives, a record that came without a stop flag carries one of its
// own (LocalAborting, cleared first), so that an operation's own failures
// still stop the work below it; at the end the record gets back the flag it
// came with (or none). The flag lives in the record rather than on the
// operation's stack, so no pointer into a finished operation's frame is
// ever left behind.
class TProgressLocalAbort {
 public:
  explicit TProgressLocalAbort(TProgressRec& Progress) : fProgress(Progress), fCallerFlag(Progress.Aborting) {
    if (fProgress.Aborting == nullptr) {
      fProgress.LocalAborting = false;
      fProgress.Aborting = &fProgress.LocalAborting;
    }
  }
  ~TProgressLocalAbort() { fProgress.Aborting = fCallerFlag; }
  TProgressLocalAbort(const TProgressLocalAbort&) = delete;
  TProgressLocalAbort& operator=(const TProgressLocalAbort&) = delete;

 private:
  TProgressRec& fProgress;
  bool* const fCallerFlag;
};
