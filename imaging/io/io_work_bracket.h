// The closing half of the work bracket of a TVazuzAdIO operation, as a guard.
// The normal end of the work calls Finish: DoFinishWork runs there, and what
// it raises (an OnFinishWork handler that throws) reaches the caller as
// before. A scope left without Finish, by an exception on its way out, still
// gets its DoFinishWork from the destructor, which never throws: the first
// exception is the one the caller sees.
#pragma once

#include "imaging/io/vazuzad_io.h"

#include <utility>

class TIEFinishWorkGuard {
 public:
  TIEFinishWorkGuard(TVazuzAdIO* IO, TIEIOWorkType Work) : fIO(IO), fWork(Work) {}
  ~TIEFinishWorkGuard() {
    if (fIO == nullptr) return;
    try {
      fIO->DoFinishWork(fWork);
    } catch (...) {
      // Only an error path gets here: the exception already on its way out
      // says what went wrong, a second one from the notification would end
      // the program.
    }
  }
  TIEFinishWorkGuard(const TIEFinishWorkGuard&) = delete;
  TIEFinishWorkGuard& operator=(const TIEFinishWorkGuard&) = delete;

  // Ends the work once; later calls and the destructor do nothing more.
  void Finish() {
    if (TVazuzAdIO* io = std::exchange(fIO, nullptr)) io->DoFinishWork(fWork);
  }
  // Finish, then hand back the result the caller returns.
  template <class T>
  T Finish(T Result) {
    Finish();
    return Result;
  }

 private:
  TVazuzAdIO* fIO;
  TIEIOWorkType fWork;
};
