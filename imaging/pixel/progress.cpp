// Filling the progress record and reporting through it.
#include "imaging/pixel/progress.h"

#include <algorithm>
#include <atomic>

namespace {

// The flag may be set from another thread while the operation runs; reading
// it atomically keeps that read well defined.
bool FlagIsSet(bool* Flag) { return std::atomic_ref<bool>(*Flag).load(std::memory_order_relaxed); }

}  // namespace

void ProgressInit(TProgressRec& Progress, TObject* Sender, const TIEProgressEvent& OnProgress, bool* Aborting) {
  Progress.Sender = Sender;
  Progress.OnProgress = OnProgress;
  Progress.Aborting = Aborting;
  Progress.val = 0;
  Progress.tot = 0;
}

TProgressRec ProgressInit(TObject* Sender, const TIEProgressEvent& OnProgress, bool* Aborting) {
  TProgressRec result;
  ProgressInit(result, Sender, OnProgress, Aborting);
  return result;
}

void ProgressInitAbortOnly(TProgressRec& Progress, bool& Aborting, bool ClearFlag) {
  if (ClearFlag) Aborting = false;
  ProgressInit(Progress, nullptr, nullptr, &Aborting);
}

TProgressRec ProgressInitAbortOnly(bool& Aborting, bool ClearFlag) {
  TProgressRec result;
  ProgressInitAbortOnly(result, Aborting, ClearFlag);
  return result;
}

void ProgressInitAbortOnlyPtr(TProgressRec& Progress, bool* Aborting, bool ClearFlag) {
  if (Aborting && ClearFlag) *Aborting = false;
  ProgressInit(Progress, nullptr, nullptr, Aborting);
}

TProgressRec ProgressInitAbortOnlyPtr(bool* Aborting, bool ClearFlag) {
  TProgressRec result;
  ProgressInitAbortOnlyPtr(result, Aborting, ClearFlag);
  return result;
}

bool ProgressReportChanged(const TProgressRec& Progress, int32_t per, int32_t& Last) {
  // Receivers get at most 100, whatever a caller's rounding of its last
  // step gives.
  per = std::min(per, 100);
  if (Progress.OnProgress && per != Last) {
    try {
      Progress.OnProgress(Progress.Sender, per);
      Last = per;
    } catch (...) {
      // A failing receiver must not stop the operation it watches.
      return true;
    }
  }
  if (Progress.Aborting) return !FlagIsSet(Progress.Aborting);
  return true;
}

bool ProgressReport(const TProgressRec& Progress, int32_t per) {
  int32_t last = kProgressNoLast;
  return ProgressReportChanged(Progress, per, last);
}

void ProgressFireChanged(const TIEProgressEvent& OnProgress, TObject* Sender, int32_t per, int32_t& Last) {
  per = std::min(per, 100);
  if (OnProgress && per != Last) {
    OnProgress(Sender, per);
    Last = per;
  }
}

void ProgressReset(const TIEProgressEvent& OnProgress, TObject* Sender, int32_t per) {
  int32_t last = kProgressNoLast;
  ProgressFireChanged(OnProgress, Sender, per, last);
}

namespace {

thread_local std::string tFailureReason;
thread_local std::string tWarningReason;

}  // namespace

void ProgressFail(TProgressRec& Progress, const char* Reason) {
  ProgressSetAbort(Progress);
  // The first reason is the cause; later ones are consequences of it.
  if (tFailureReason.empty() && Reason != nullptr) tFailureReason = Reason;
}

void ProgressClearAbort(TProgressRec& Progress) {
  if (Progress.Aborting != nullptr) *Progress.Aborting = false;
  tFailureReason.clear();
}

std::string ProgressTakeFailure() {
  std::string r;
  r.swap(tFailureReason);
  return r;
}

void ProgressWarn(const char* Reason) {
  if (tWarningReason.empty() && Reason != nullptr) tWarningReason = Reason;
}

std::string ProgressWarning() { return tWarningReason; }

std::string ProgressTakeWarning() {
  std::string r;
  r.swap(tWarningReason);
  return r;
}
