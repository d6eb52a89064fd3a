// The walk over the rows of an image, or of a band of its rows, that the
// pixel operations share: top to bottom, one row at a time, the operation's
// work on the row, then a progress report in the form the operation has
// always reported in. A row the image cannot hand out stops the walk with an
// EIEException; the stop flag of a progress record stops it only where the
// caller asks for that.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/pixel/progress.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace proc_rows {

// The percentage reported after row Index (0 for the first row of the band)
// of a band of Count rows. Each is computed in doubles exactly as written:
// the two "before" forms differ in the last bit for some sizes, and with it
// in the truncated percentage, so an operation keeps the one it has.
enum class TRowPercent {
  kDone,          // Trunc(100 / (Count - 0.5) x (Index + 1)), at most 100: 100 on the last row
  kDonePadded,    // Trunc(100 / (Count + 0.5) x (Index + 1)): just under 100 after the last row
  kBefore,        // Trunc(Index / Count x 100): the rows done before this one
  kBeforeScaled,  // Trunc(100 / Count x Index): the same, multiplied the other way round
  kBeforeOfLast,  // Trunc(Index / (Count - 1) x 100): 100 after the last row; 100 for a band of one row
};

int32_t RowPercent(TRowPercent Form, int32_t Index, int32_t Count);

// Where the reports after each row go, and in which form.
class TRowProgress {
 public:
  // An operation's own percentage of row Index of Count.
  using TPercentFn = std::function<int32_t(int32_t Index, int32_t Count)>;

  // No reports.
  TRowProgress() = default;

  // Through the record (ProgressReportChanged): a percentage reaches the
  // event only when it differs from the one before, an exception from the
  // event is swallowed, and the stop flag is read.
  static TRowProgress Changed(const TProgressRec& Progress, TRowPercent Form);
  static TRowProgress Changed(const TProgressRec& Progress, TPercentFn Percent);
  // Through the record after every row, repeated percentages too
  // (ProgressReport).
  static TRowProgress EveryRow(const TProgressRec& Progress, TRowPercent Form);
  static TRowProgress EveryRow(const TProgressRec& Progress, TPercentFn Percent);
  // Straight to an event (ProgressFireChanged), only when the percentage
  // changed: no stop flag, and an exception from the event reaches the
  // walk's caller. An empty event gets nothing.
  static TRowProgress Changed(const TIEProgressEvent& OnProgress, TObject* Sender, TRowPercent Form);
  static TRowProgress Changed(const TIEProgressEvent& OnProgress, TObject* Sender, TPercentFn Percent);

  // Reports row Index of Count done; false when the record's stop flag is
  // set.
  bool AfterRow(int32_t Index, int32_t Count);

 private:
  enum class TSink { kNone, kRecordChanged, kRecordEvery, kEvent };
  TRowProgress(TSink Sink, const TProgressRec* Record, const TIEProgressEvent* Event, TObject* Sender,
               TPercentFn Percent);

  TSink fSink = TSink::kNone;
  const TProgressRec* fRecord = nullptr;     // borrowed for the walk
  const TIEProgressEvent* fEvent = nullptr;  // borrowed for the walk
  TObject* fSender = nullptr;
  TPercentFn fPercent;
  int32_t fLast = kProgressNoLast;
};

// Whether a set stop flag ends the walk after the row it was seen at.
enum class TRowStop { kNever, kAtAbort };

// Runs Row(y) for y = First .. Last - 1, each followed by its report.
// Returns false when the stop flag was seen set (with kAtAbort the walk
// ended there), true otherwise; an empty band runs nothing and reports
// nothing. A progress handed in by name keeps its last percentage from
// one walk to the next, so that passes on one percentage line report no
// value twice where they meet.
template <class Fn>
bool ForEachRow(int32_t First, int32_t Last, TRowProgress& Progress, Fn Row, TRowStop Stop = TRowStop::kNever) {
  const int32_t count = Last - First;
  bool goOn = true;
  for (int32_t y = First; y < Last; ++y) {
    Row(y);
    if (!Progress.AfterRow(y - First, count)) {
      goOn = false;
      if (Stop == TRowStop::kAtAbort) break;
    }
  }
  return goOn;
}

template <class Fn>
bool ForEachRow(int32_t First, int32_t Last, TRowProgress&& Progress, Fn Row, TRowStop Stop = TRowStop::kNever) {
  return ForEachRow(First, Last, Progress, std::move(Row), Stop);
}

// What the walk does with a row, for the message when a row cannot be had.
enum class TRowUse { kRead, kWrite };

// Row y of Bitmap (GetScanline), or EIEException "Cannot read a row of the
// image" / "Cannot write a row of the image".
uint8_t* RowOf(TIEBitmap* Bitmap, int32_t y, TRowUse Use);

// ForEachRow over rows First .. Last - 1 of Bitmap: Row(row pointer, y),
// then, when the walk is over (stopped or not), the rows of a file image
// unmapped. A row the image cannot hand out throws as RowOf does.
template <class Fn>
bool ForEachRow(TIEBitmap* Bitmap, int32_t First, int32_t Last, TRowUse Use, TRowProgress Progress, Fn Row,
                TRowStop Stop = TRowStop::kNever) {
  const bool result = ForEachRow(
      First, Last, Progress, [&](int32_t y) { Row(RowOf(Bitmap, y, Use), y); }, Stop);
  Bitmap->UnmapAllRows();
  return result;
}

// The same without progress reports, for the passes of an operation that
// reports elsewhere.
template <class Fn>
void ForEachRow(TIEBitmap* Bitmap, int32_t First, int32_t Last, TRowUse Use, Fn Row) {
  ForEachRow(Bitmap, First, Last, Use, TRowProgress(), std::move(Row));
}

}  // namespace proc_rows
