// The closing half of the work bracket of a TVazuzAdIO operation, as a guard:
// DoFinishWork with the given work code runs on every exit of the scope, also
// when the codec raised. While an exception is already on its way out, an
// exception of DoFinishWork itself is dropped so that the first one reaches
// the caller.
#pragma once

#include "imaging/io/vazuzad_io.h"

#include <exception>

class TIEFinishWorkGuard {
 public:
  TIEFinishWorkGuard(TVazuzAdIO* IO, TIEIOWorkType Work) : fIO(IO), fWork(Work) {}
  ~TIEFinishWorkGuard() noexcept(false) {
    if (std::uncaught_exceptions() > fExceptions) {
      try {
        fIO->DoFinishWork(fWork);
      } catch (...) {
      }
    } else {
      fIO->DoFinishWork(fWork);
    }
  }
  TIEFinishWorkGuard(const TIEFinishWorkGuard&) = delete;
  TIEFinishWorkGuard& operator=(const TIEFinishWorkGuard&) = delete;

 private:
  TVazuzAdIO* fIO;
  TIEIOWorkType fWork;
  int fExceptions = std::uncaught_exceptions();
};
