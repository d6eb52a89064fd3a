// The percentages and the reports of the shared row walk.
#include "imaging/processing/engine/row_walk.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace proc_rows {

int32_t RowPercent(TRowPercent Form, int32_t Index, int32_t Count) {
  switch (Form) {
    case TRowPercent::kDone:
      // The half-row padding overshoots on the last rows; no report says
      // more than all of it is done.
      return std::min(int32_t(std::trunc(100.0 / (Count - 0.5) * (Index + 1))), int32_t(100));
    case TRowPercent::kDonePadded:
      return int32_t(std::trunc(100.0 / (Count + 0.5) * (Index + 1)));
    case TRowPercent::kBefore:
      return int32_t(std::trunc(double(Index) / Count * 100));
    case TRowPercent::kBeforeScaled:
      return int32_t(std::trunc(100.0 / Count * Index));
    case TRowPercent::kBeforeOfLast:
      return Count > 1 ? int32_t(std::trunc(double(Index) / (Count - 1) * 100)) : 100;
  }
  return 0;
}

namespace {

TRowProgress::TPercentFn FormFn(TRowPercent Form) {
  return [Form](int32_t Index, int32_t Count) { return RowPercent(Form, Index, Count); };
}

}  // namespace

TRowProgress::TRowProgress(TSink Sink, const TProgressRec* Record, const TIEProgressEvent* Event, TObject* Sender,
                           TPercentFn Percent)
    : fSink(Sink), fRecord(Record), fEvent(Event), fSender(Sender), fPercent(std::move(Percent)) {}

TRowProgress TRowProgress::Changed(const TProgressRec& Progress, TRowPercent Form) {
  return Changed(Progress, FormFn(Form));
}

TRowProgress TRowProgress::Changed(const TProgressRec& Progress, TPercentFn Percent) {
  return TRowProgress(TSink::kRecordChanged, &Progress, nullptr, nullptr, std::move(Percent));
}

TRowProgress TRowProgress::EveryRow(const TProgressRec& Progress, TRowPercent Form) {
  return EveryRow(Progress, FormFn(Form));
}

TRowProgress TRowProgress::EveryRow(const TProgressRec& Progress, TPercentFn Percent) {
  return TRowProgress(TSink::kRecordEvery, &Progress, nullptr, nullptr, std::move(Percent));
}

TRowProgress TRowProgress::Changed(const TIEProgressEvent& OnProgress, TObject* Sender, TRowPercent Form) {
  return Changed(OnProgress, Sender, FormFn(Form));
}

TRowProgress TRowProgress::Changed(const TIEProgressEvent& OnProgress, TObject* Sender, TPercentFn Percent) {
  return TRowProgress(TSink::kEvent, nullptr, &OnProgress, Sender, std::move(Percent));
}

bool TRowProgress::AfterRow(int32_t Index, int32_t Count) {
  switch (fSink) {
    case TSink::kNone:
      return true;
    case TSink::kRecordChanged:
      return ProgressReportChanged(*fRecord, fPercent(Index, Count), fLast);
    case TSink::kRecordEvery:
      return ProgressReport(*fRecord, fPercent(Index, Count));
    case TSink::kEvent:
      ProgressFireChanged(*fEvent, fSender, fPercent(Index, Count), fLast);
      return true;
  }
  return true;
}

uint8_t* RowOf(TIEBitmap* Bitmap, int32_t y, TRowUse Use) {
  auto* row = static_cast<uint8_t*>(Bitmap->GetScanline(y));
  if (!row)
    throw EIEException(Use == TRowUse::kRead ? "Cannot read a row of the image" : "Cannot write a row of the image");
  return row;
}

}  // namespace proc_rows
