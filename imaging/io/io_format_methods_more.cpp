// Per-format members of TVazuzAdIO of the same shape whose format details
// come with later work: icons, portable pixmaps, JPEG 2000, wireless bitmaps,
// raw bitmaps, Photoshop files, WebP and the system decoder. Each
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

void SaveMember(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
                const std::function<void()>& StartThread) {
  IO.CheckBitmap(true);
  TIEWriteImageStream writer = RegisteredWriter(Code);
  if (!writer) return RefuseUnsupported(IO, Code, true);
  if (IO.IsBackgroundRun()) return StartThread();
  TSaveSteps steps;
  steps.Code = Code;
  steps.Write = writer;
  if (Stream) return RunSaveBody(IO, Stream, steps, false);
  SaveFileLate(IO, FileName, steps);
}

}  // namespace

// ---- ICO ----

bool TVazuzAdIO::LoadFromFileICO(const String& FileName) {
  return LoadMember(*this, ioICO, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileICO, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamICO(TStream* Stream) {
  return LoadMember(*this, ioICO, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamICO, Stream);
  });
}

void TVazuzAdIO::SaveToFileICO(const String& FileName) {
  SaveMember(*this, ioICO, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileICO, FileName);
  });
}

void TVazuzAdIO::SaveToStreamICO(TStream* Stream) {
  SaveMember(*this, ioICO, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamICO, Stream);
  });
}

// ---- PXM ----

bool TVazuzAdIO::LoadFromFilePXM(const String& FileName) {
  return LoadMember(*this, ioPXM, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFilePXM, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamPXM(TStream* Stream) {
  return LoadMember(*this, ioPXM, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamPXM, Stream);
  });
}

void TVazuzAdIO::SaveToFilePXM(const String& FileName) {
  SaveMember(*this, ioPXM, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFilePXM, FileName);
  });
}

void TVazuzAdIO::SaveToStreamPXM(TStream* Stream) {
  SaveMember(*this, ioPXM, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamPXM, Stream);
  });
}

// ---- JP2 ----

bool TVazuzAdIO::LoadFromFileJP2(const String& FileName) {
  return LoadMember(*this, ioJP2, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileJP2, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamJP2(TStream* Stream) {
  return LoadMember(*this, ioJP2, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamJP2, Stream);
  });
}

void TVazuzAdIO::SaveToFileJP2(const String& FileName) {
  SaveMember(*this, ioJP2, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileJP2, FileName);
  });
}

void TVazuzAdIO::SaveToStreamJP2(TStream* Stream) {
  SaveMember(*this, ioJP2, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamJP2, Stream);
  });
}

// ---- J2K ----

bool TVazuzAdIO::LoadFromFileJ2K(const String& FileName) {
  return LoadMember(*this, ioJ2K, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileJ2K, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamJ2K(TStream* Stream) {
  return LoadMember(*this, ioJ2K, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamJ2K, Stream);
  });
}

void TVazuzAdIO::SaveToFileJ2K(const String& FileName) {
  SaveMember(*this, ioJ2K, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileJ2K, FileName);
  });
}

void TVazuzAdIO::SaveToStreamJ2K(TStream* Stream) {
  SaveMember(*this, ioJ2K, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamJ2K, Stream);
  });
}

// ---- WBMP ----

bool TVazuzAdIO::LoadFromFileWBMP(const String& FileName) {
  return LoadMember(*this, ioWBMP, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileWBMP, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamWBMP(TStream* Stream) {
  return LoadMember(*this, ioWBMP, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamWBMP, Stream);
  });
}

void TVazuzAdIO::SaveToFileWBMP(const String& FileName) {
  SaveMember(*this, ioWBMP, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileWBMP, FileName);
  });
}

void TVazuzAdIO::SaveToStreamWBMP(TStream* Stream) {
  SaveMember(*this, ioWBMP, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamWBMP, Stream);
  });
}

// ---- BMPRAW ----

bool TVazuzAdIO::LoadFromFileBMPRAW(const String& FileName) {
  return LoadMember(*this, ioBMPRAW, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileBMPRAW, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamBMPRAW(TStream* Stream) {
  return LoadMember(*this, ioBMPRAW, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamBMPRAW, Stream);
  });
}

void TVazuzAdIO::SaveToFileBMPRAW(const String& FileName) {
  SaveMember(*this, ioBMPRAW, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileBMPRAW, FileName);
  });
}

void TVazuzAdIO::SaveToStreamBMPRAW(TStream* Stream) {
  SaveMember(*this, ioBMPRAW, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamBMPRAW, Stream);
  });
}

// ---- PSD ----

bool TVazuzAdIO::LoadFromFilePSD(const String& FileName) {
  return LoadMember(*this, ioPSD, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFilePSD, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamPSD(TStream* Stream) {
  return LoadMember(*this, ioPSD, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamPSD, Stream);
  });
}

void TVazuzAdIO::SaveToFilePSD(const String& FileName) {
  SaveMember(*this, ioPSD, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFilePSD, FileName);
  });
}

void TVazuzAdIO::SaveToStreamPSD(TStream* Stream) {
  SaveMember(*this, ioPSD, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamPSD, Stream);
  });
}

// ---- WebP ----

bool TVazuzAdIO::LoadFromFileWebP(const String& FileName) {
  return LoadMember(*this, ioWEBP, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileWebP, FileName);
  });
}

bool TVazuzAdIO::LoadFromStreamWebP(TStream* Stream) {
  return LoadMember(*this, ioWEBP, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamWebP, Stream);
  });
}

void TVazuzAdIO::SaveToFileWebP(const String& FileName) {
  SaveMember(*this, ioWEBP, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileWebP, FileName);
  });
}

void TVazuzAdIO::SaveToStreamWebP(TStream* Stream) {
  SaveMember(*this, ioWEBP, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamWebP, Stream);
  });
}

// ---- System decoder (and the other codes it serves) ----

bool TVazuzAdIO::LoadFromFileWIC(const String& FileName, TIOFileType FileType) {
  return LoadMember(*this, FileType, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromFileWIC, FileName, FileType);
  });
}

bool TVazuzAdIO::LoadFromStreamWIC(TStream* Stream, TIOFileType FileType) {
  return LoadMember(*this, FileType, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::LoadFromStreamWIC, Stream, FileType);
  });
}

void TVazuzAdIO::SaveToFileWIC(const String& FileName, TIOFileType FileType) {
  SaveMember(*this, FileType, FileName, nullptr, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToFileWIC, FileName, FileType);
  });
}

void TVazuzAdIO::SaveToStreamWIC(TStream* Stream, TIOFileType FileType) {
  SaveMember(*this, FileType, String(), Stream, [&] {
    TIEIOThread::Create(this, &TVazuzAdIO::SaveToStreamWIC, Stream, FileType);
  });
}
