// Per-format members of TVazuzAdIO of the same shape whose format details
// come with later work: camera raw. Each
// runs the registered codec of its code inside the common bodies
// (io_format_bodies.h) and refuses cleanly while the library has none.
#include "imaging/io/io_format_bodies.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/io_threads.h"

using namespace ieio;

namespace {

bool LoadMember(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
                const std::function<void()>& StartThread) {
  IO.CheckBitmap(false);
  TIEReadImageStream reader = RegisteredReader(Code);
  if (!reader) {
    RefuseUnsupported(IO, Code, false);
    return false;
  }
  if (IO.IsBackgroundRun()) {
    StartThread();
    return true;
  }
  TLoadSteps steps;
  steps.Code = Code;
  steps.Read = [reader](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& Progress, std::unique_ptr<TIEMask>&) {
    reader(S, B, P, Progress, false);
  };
  if (Stream) return RunLoadBody(IO, Stream, String(), steps);
  return WithReadFile(IO, FileName, [&](TStream* S) { return RunLoadBody(IO, S, FileName, steps); });
}

}  // namespace

// ---- RAW ----

bool TVazuzAdIO::LoadFromFileRAW(const String& FileName) {
  return LoadMember(*this, ioRAW, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileRAW, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamRAW(TStream* Stream) {
  return LoadMember(*this, ioRAW, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamRAW, Stream);
  });
}
