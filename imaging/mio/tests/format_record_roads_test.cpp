// Every road of every built-in format goes through the format's record: a
// record whose procedures are replaced by recorders sees a call for each
// load and save through the single-image front end (by code, by name and
// from a stream), through the multi-frame front end, and through the
// members named after the format. A road that called its codec around the
// record would leave the recorder untouched.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/format_detection.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TCalls {
  int Reads = 0;
  int Writes = 0;
};

const char kRecorded[] = "recorded";

// What a recording reader delivers whatever the bytes: a 2 x 2 image.
void FakeImage(TIEBitmap* Bitmap, TIOParams* Params) {
  if (Bitmap != nullptr) Bitmap->Allocate(2, 2, ie24RGB);
  if (Params == nullptr) return;
  Params->SetWidth(2);
  Params->SetHeight(2);
  Params->BitsPerSample = 8;
  Params->SamplesPerPixel = 3;
  Params->SetImageCount(1);
}

void WriteRecorded(TStream* Stream) { Stream->WriteBuffer(kRecorded, sizeof kRecorded - 1); }

class TRecordingDocument : public TIEPageDocument {
 public:
  TRecordingDocument(TStream* Stream, TCalls& Calls) : fStream(Stream), fCalls(Calls) {}
  void AddPage(TIEBitmap*, TIOParams*, TProgressRec&) override {
    ++fCalls.Writes;
    WriteRecorded(fStream);
  }
  void Finish(TIOParams*, TProgressRec&) override {}

 private:
  TStream* fStream;
  TCalls& fCalls;
};

// The record of Code with every procedure that reads or writes the format
// recording its calls; what the format is (names, extensions, probes,
// options) stays as the library has it.
TIEFormatHandler RecordingCopy(const TIEFormatHandler& Record, TCalls& Calls) {
  TIEFormatHandler r = Record;
  auto read = [&Calls](TStream*, TIEBitmap* B, TIOParams* P, TProgressRec&, bool) {
    ++Calls.Reads;
    FakeImage(B, P);
  };
  if (r.Read) r.Read = read;
  if (r.ReadAfterStreamRecord) r.ReadAfterStreamRecord = read;
  if (r.ReadFrame)
    r.ReadFrame = [&Calls](TStream*, TIEBitmap* B, TIOParams* P, TProgressRec&, std::unique_ptr<TIEMask>&,
                           int32_t& Count, std::unique_ptr<TIEFrameWalk>&) {
      ++Calls.Reads;
      FakeImage(B, P);
      Count = 1;
    };
  if (r.Count) r.Count = [](TStream*) { return 1; };
  if (r.Write) r.Write = [&Calls](TStream* S, TIEBitmap*, TIOParams*, TProgressRec&) {
    ++Calls.Writes;
    WriteRecorded(S);
  };
  if (r.BeginDocument)
    r.BeginDocument = [&Calls](TStream* S, TIOParams*, int32_t) -> std::unique_ptr<TIEPageDocument> {
      return std::make_unique<TRecordingDocument>(S, Calls);
    };
  if (r.ImportDrawing)
    r.ImportDrawing = [&Calls](TStream*, TIEBitmap* B, TIOParams* P, const TIEDrawingImport&, String&) {
      ++Calls.Reads;
      FakeImage(B, P);
      return true;
    };
  if (r.ReadFile)
    r.ReadFile = [&Calls](const String&, TIEBitmap* B, TIOParams* P, TProgressRec&) {
      ++Calls.Reads;
      FakeImage(B, P);
    };
  if (r.CountFile) r.CountFile = [](const String&) { return 1; };
  if (r.Load)
    r.Load = [&Calls](TVazuzAdIO& IO, const TIEFrontEndLoad&) {
      ++Calls.Reads;
      FakeImage(IO.IEBitmap(), IO.GetParams());
      IO.SetAborting(false);
      return true;
    };
  if (r.Save)
    r.Save = [&Calls](TVazuzAdIO& IO, const TIEFrontEndSave& Save) {
      ++Calls.Writes;
      if (Save.Stream != nullptr) {
        WriteRecorded(Save.Stream);
      } else {
        TFileStream file(Save.FileName, fmCreate);
        WriteRecorded(&file);
      }
      IO.SetAborting(false);
    };
  if (r.MultiLoadFile)
    r.MultiLoadFile = [&Calls](TVazuzAdMIO&, const String&) { return ++Calls.Reads > 0; };
  if (r.MultiLoadStream)
    r.MultiLoadStream = [&Calls](TVazuzAdMIO&, TStream*) { return ++Calls.Reads > 0; };
  if (r.MultiSaveFile) r.MultiSaveFile = [&Calls](TVazuzAdMIO&, const String&, bool) { ++Calls.Writes; };
  if (r.MultiSaveStream) r.MultiSaveStream = [&Calls](TVazuzAdMIO&, TStream*, bool) { ++Calls.Writes; };
  // The probes of a source's frames read its bytes too.
  r.Frames.Refuse = {};
  return r;
}

// The library's own record of a code again at the end of a case.
class TRecordSwap {
 public:
  TRecordSwap(TIOFileType Code, TCalls& Calls) : fKept(*IEFormatHandler(Code)) {
    IERegisterFormatHandler(RecordingCopy(fKept, Calls));
  }
  ~TRecordSwap() { IERegisterFormatHandler(fKept); }
  TRecordSwap(const TRecordSwap&) = delete;
  TRecordSwap& operator=(const TRecordSwap&) = delete;

 private:
  TIEFormatHandler fKept;
};

bool Reads(const TIEFormatHandler& R) { return IEFormatRecordCanLoad(R) || (R.CanRead && R.Load); }
bool Writes(const TIEFormatHandler& R) { return (R.CanWrite && (R.Write || R.BeginDocument)) || R.Save; }
bool ReadsStreams(const TIEFormatHandler& R) { return Reads(R) && !R.Video; }
// A read of the parameters alone runs the stream reader; drawings are
// described by their header, documents and archives by their own step.
bool DescribedByReader(const TIEFormatHandler& R) {
  return R.CanRead && R.Read && !R.ImportDrawing && !R.Load && !R.Video;
}

// One road of the front ends: a load (true when it loaded) or a save.
struct TRoad {
  const char* Name;
  bool Loads;
  std::function<bool(const TIEFormatHandler& R)> Applies;
  std::function<bool(TIOFileType Code, const QString& File)> Run;
};

// A file of the format's first extension holding the recorder's bytes.
QString RecordedFile(const QTemporaryDir& Dir, const TIEFormatHandler& R) {
  const QString ext = R.Extensions.section(QLatin1Char(';'), 0, 0).toLower();
  const QString file = Dir.filePath(QStringLiteral("file.") + (ext.isEmpty() ? QStringLiteral("bin") : ext));
  outside_tools::WriteFileBytes(file, QByteArray(kRecorded));
  return file;
}

std::vector<TRoad> FrontEndRoads() {
  auto image = [] { return std::make_unique<TIEBitmap>(4, 3, ie24RGB, 0.0); };
  return {
      {"TVazuzAdIO::LoadFromFile(name, code)", true, Reads,
       [](TIOFileType Code, const QString& File) { return TVazuzAdIO().LoadFromFile(File, Code); }},
      {"TVazuzAdIO::LoadFromFile(name, true)", true,
       [](const TIEFormatHandler& R) { return Reads(R) && !R.Extensions.isEmpty(); },
       [](TIOFileType, const QString& File) { return TVazuzAdIO().LoadFromFile(File, true); }},
      {"TVazuzAdIO::LoadFromStream(stream, code)", true, ReadsStreams,
       [](TIOFileType Code, const QString&) {
         TMemoryStream stream;
         WriteRecorded(&stream);
         stream.SetPosition(0);
         return TVazuzAdIO().LoadFromStream(&stream, Code);
       }},
      {"TVazuzAdIO::ParamsFromFile(name, code)", true, DescribedByReader,
       [](TIOFileType Code, const QString& File) { return TVazuzAdIO().ParamsFromFile(File, Code); }},
      {"TVazuzAdIO::ParamsFromStream(stream, code)", true, DescribedByReader,
       [](TIOFileType Code, const QString&) {
         TMemoryStream stream;
         WriteRecorded(&stream);
         stream.SetPosition(0);
         return TVazuzAdIO().ParamsFromStream(&stream, Code);
       }},
      {"TVazuzAdIO::SaveToFile(name, code)", false, Writes,
       [image](TIOFileType Code, const QString& File) {
         auto bitmap = image();
         auto io = TVazuzAdIO::CreateFromBitmap(bitmap.get());
         io->SaveToFile(File, Code);
         return !io->Aborting();
       }},
      {"TVazuzAdIO::SaveToStream(stream, code)", false, Writes,
       [image](TIOFileType Code, const QString&) {
         auto bitmap = image();
         auto io = TVazuzAdIO::CreateFromBitmap(bitmap.get());
         TMemoryStream stream;
         io->SaveToStream(&stream, Code);
         return !io->Aborting();
       }},
      {"TVazuzAdMIO::LoadFromFile(name, code)", true, Reads,
       [](TIOFileType Code, const QString& File) { return TVazuzAdMIO().LoadFromFile(File, Code); }},
      {"TVazuzAdMIO::LoadFromFile(name, true)", true,
       [](const TIEFormatHandler& R) { return Reads(R) && !R.Extensions.isEmpty(); },
       [](TIOFileType, const QString& File) { return TVazuzAdMIO().LoadFromFile(File, true); }},
      {"TVazuzAdMIO::LoadFromStream(stream, code)", true, ReadsStreams,
       [](TIOFileType Code, const QString&) {
         TMemoryStream stream;
         WriteRecorded(&stream);
         stream.SetPosition(0);
         return TVazuzAdMIO().LoadFromStream(&stream, Code);
       }},
      {"TVazuzAdMIO::SaveToFile(name, code)", false,
       [](const TIEFormatHandler& R) { return IEMIOCanSaveFormat(R.Code); },
       [](TIOFileType Code, const QString& File) {
         TIEMultiBitmap frames;
         frames.AppendImage(3, 2, ie24RGB);
         auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
         mio->SaveToFile(File, Code, false);
         return !mio->Aborting();
       }},
  };
}

TEST(RecordRoads, EveryFrontEndRoadOfEveryFormatGoesThroughItsRecord) {
  for (const TIOFileType code : IEFormatHandlerCodes()) {
    const TIEFormatHandler* record = IEFormatHandler(code);
    // Plug-in codes have no name of their own; formats without a codec are
    // refused (RecordRoads.FormatsWithoutACodecAreNamedAndRefused).
    if (record->Label.isEmpty() || !IEHasStandardCodec(code)) continue;
    SCOPED_TRACE(record->Label.toStdString());
    for (const TRoad& road : FrontEndRoads()) {
      if (!road.Applies(*record)) continue;
      SCOPED_TRACE(road.Name);
      QTemporaryDir dir;
      const QString file = RecordedFile(dir, *record);
      TCalls calls;
      TRecordSwap swap(code, calls);
      EXPECT_TRUE(road.Run(code, file));
      EXPECT_GT(road.Loads ? calls.Reads : calls.Writes, 0);
    }
  }
}

// A codec registered for a built-in format, as an outside library's would
// be, is the one both front ends call: to load and save a file by name,
// and the multi-frame front end a file of one frame.
TEST(RecordRoads, ARegisteredCodecIsTheOneBothFrontEndsCall) {
  for (const TIOFileType code : IEFormatHandlerCodes()) {
    const TIEFormatHandler kept = *IEFormatHandler(code);
    // Formats a step of their own reads or writes (documents, archives,
    // layer files, videos) are not run by a stream codec.
    const bool reads = kept.CanRead && !kept.Load && !kept.ReadFile;
    const bool writes = kept.CanWrite && !kept.Save;
    if (kept.Label.isEmpty() || kept.Extensions.isEmpty() || kept.SystemDecoded || !(reads || writes)) continue;
    SCOPED_TRACE(kept.Label.toStdString());
    TCalls calls;
    IERegisterStandardCodec(
        code,
        [&calls](TStream*, TIEBitmap* B, TIOParams* P, TProgressRec&, bool) {
          ++calls.Reads;
          FakeImage(B, P);
        },
        [&calls](TStream* S, TIEBitmap*, TIOParams*, TProgressRec&) {
          ++calls.Writes;
          WriteRecorded(S);
        });
    QTemporaryDir dir;
    const QString file = RecordedFile(dir, kept);
    if (reads) {
      TVazuzAdIO io;
      EXPECT_TRUE(io.LoadFromFile(file, true)) << io.LastError().toStdString();
      EXPECT_TRUE(io.ParamsFromFile(file, code)) << io.LastError().toStdString();
      EXPECT_EQ(calls.Reads, 2);
      TVazuzAdMIO mio;
      EXPECT_TRUE(mio.LoadFromFile(file, true)) << mio.LastError().toStdString();
      EXPECT_GE(mio.IEMBitmap()->Count(), 1);
      EXPECT_GE(calls.Reads, 3);
    }
    if (writes) {
      TIEBitmap bitmap(4, 3, ie24RGB, 0.0);
      auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
      io->SaveToFile(file);
      EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
      EXPECT_EQ(calls.Writes, 1);
      // A format the library writes as a file of frames.
      if (kept.BeginDocument) {
        TIEMultiBitmap frames;
        frames.AppendImage(3, 2, ie24RGB);
        auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
        mio->SaveToFile(file, false);
        EXPECT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
        EXPECT_EQ(calls.Writes, 2);
        // Several frames need a file of frames the codec does not bring.
        frames.AppendImage(3, 2, ie24RGB);
        mio->SaveToFile(file, false);
        EXPECT_TRUE(mio->Aborting());
        EXPECT_EQ(mio->LastError(),
                  QStringLiteral("The codec in use writes one image a file: the frames cannot be saved together"));
      }
    }
    IERegisterFormatHandler(kept);
  }
}

// The number of images a file holds is what the record of its format counts.
TEST(RecordRoads, AFilesImageCountIsItsRecordsCount) {
  for (const TIOFileType code : IEFormatHandlerCodes()) {
    const TIEFormatHandler* record = IEFormatHandler(code);
    if (record->Label.isEmpty() || (!record->Count && !record->CountFile)) continue;
    SCOPED_TRACE(record->Label.toStdString());
    QTemporaryDir dir;
    const QString file = RecordedFile(dir, *record);
    const TIEFormatHandler kept = *record;
    TIEFormatHandler counting = kept;
    int calls = 0;
    if (counting.Count) counting.Count = [&calls](TStream*) { return ++calls, 7; };
    if (counting.CountFile) counting.CountFile = [&calls](const String&) { return ++calls, 7; };
    // The recorder's bytes tell no format: detection goes by the extension.
    counting.Probes.clear();
    IERegisterFormatHandler(counting);
    const int32_t count = IEGetFileImageCount(file);
    IERegisterFormatHandler(kept);
    // Video files are counted as files no signature tells.
    if (record->Video) continue;
    EXPECT_EQ(count, 7);
    EXPECT_EQ(calls, 1);
  }
}

// A file of several frames written by the multi-frame component is counted
// with all of them, and both front ends read them all.
TEST(RecordRoads, AFileOfSeveralFramesCountsThemAll) {
  const struct {
    const char* Name;
    TIOFileType Code;
  } cases[] = {{"frames.tif", ioTIFF}, {"frames.gif", ioGIF}, {"frames.ico", ioICO},
               {"frames.dcx", ioDCX},  {"frames.dcm", ioDICOM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(c.Name));
    TIEMultiBitmap frames;
    for (int i = 0; i < 3; ++i) frames.AppendImage(16, 16, ie24RGB);
    auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
    mio->SaveToFile(file, c.Code, false);
    ASSERT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
    EXPECT_EQ(IEGetFileImageCount(file), 3);
    TVazuzAdMIO read;
    EXPECT_TRUE(read.LoadFromFile(file, true)) << read.LastError().toStdString();
    EXPECT_EQ(read.IEMBitmap()->Count(), 3);
    TVazuzAdIO single;
    EXPECT_TRUE(single.LoadFromFile(file, true)) << single.LastError().toStdString();
    EXPECT_EQ(single.Params()->ImageCount(), 3);
  }
}

// A format added by its record alone (a code, a probe key and a name of its
// own, no other list touched) is listed, named, detected, known by its
// extension, described, and read and written through both front ends.
TEST(RecordRoads, AFormatAddedByItsRecordAloneIsKnownEverywhere) {
  constexpr TIOFileType kCode = 4321;
  const char kSignature[] = "TOYF";
  TCalls calls;
  TIEFormatHandler toy;
  toy.Code = kCode;
  toy.FullName = QStringLiteral("Toy Format");
  toy.Label = QStringLiteral("Toy");
  toy.Extensions = QStringLiteral("TOY;TOYF");
  toy.MultiFrame = true;
  toy.Metadata = {ierXMP};
  toy.Detail = [](const TIOParams&) { return QStringLiteral("Plain"); };
  // A key of its own between two of the library's.
  toy.Probes = {{TIEProbeOrder(iepoPXM + 50), [kSignature](const TIEProbeInput& In) {
                   return TIEProbeHead(In).BytesAre(0, kSignature) ? kCode : ioUnknown;
                 }}};
  toy.Read = [&calls](TStream*, TIEBitmap* B, TIOParams* P, TProgressRec&, bool) {
    ++calls.Reads;
    FakeImage(B, P);
  };
  toy.Write = [&calls, kSignature](TStream* S, TIEBitmap*, TIOParams*, TProgressRec&) {
    ++calls.Writes;
    S->WriteBuffer(kSignature, 4);
  };
  toy.Count = [](TStream*) { return 1; };
  toy.BeginDocument = [&calls](TStream* S, TIOParams*, int32_t) -> std::unique_ptr<TIEPageDocument> {
    return std::make_unique<TRecordingDocument>(S, calls);
  };
  IERegisterFormatHandler(toy);

  const TIEFileFormatInfo* entry = IEFormatInfoFromType(kCode);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FullName, QStringLiteral("Toy Format"));
  EXPECT_TRUE(entry->ReadFunction && entry->WriteFunction);
  EXPECT_EQ(IEFileTypeFromExtension(QStringLiteral(".toyf")), kCode);
  EXPECT_EQ(IEFileNameToFileType(QStringLiteral("a.TOY"), false, false), kCode);
  EXPECT_TRUE(IEFileTypeSupportedInfo(kCode).Contains(ierXMP));
  TIOParams described;
  described.FileType = kCode;
  EXPECT_EQ(described.FileTypeStr(), QStringLiteral("Toy Format (TOY Plain)"));

  QTemporaryDir dir;
  // Saved by name through both front ends; the bytes then tell the format
  // whatever the name.
  const QString single = dir.filePath(QStringLiteral("single.toy"));
  const QString multi = dir.filePath(QStringLiteral("multi.toyf"));
  TIEBitmap bitmap(4, 3, ie24RGB, 0.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  io->SaveToFile(single);
  EXPECT_FALSE(io->Aborting()) << io->LastError().toStdString();
  TIEMultiBitmap frames;
  frames.AppendImage(3, 2, ie24RGB);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  mio->SaveToFile(multi, false);
  EXPECT_FALSE(mio->Aborting()) << mio->LastError().toStdString();
  EXPECT_EQ(calls.Writes, 2);
  const QString renamed = dir.filePath(QStringLiteral("renamed.bin"));
  ASSERT_TRUE(QFile::copy(single, renamed));
  EXPECT_EQ(IEDetectFileType(renamed, iedmContent), kCode);
  EXPECT_EQ(IEGetFileImageCount(multi), 1);

  TVazuzAdIO loaded;
  EXPECT_TRUE(loaded.LoadFromFile(renamed, true)) << loaded.LastError().toStdString();
  EXPECT_EQ(loaded.Params()->FileType, kCode);
  TVazuzAdMIO loadedFrames;
  EXPECT_TRUE(loadedFrames.LoadFromFile(multi, true)) << loadedFrames.LastError().toStdString();
  EXPECT_EQ(loadedFrames.IEMBitmap()->Count(), 1);
  EXPECT_TRUE(TVazuzAdIO().ParamsFromFile(renamed));
  EXPECT_GE(calls.Reads, 3);

  // A record is never withdrawn: the code keeps one that names nothing.
  IERemoveFileFormat(kCode);
  TIEFormatHandler nothing;
  nothing.Code = kCode;
  nothing.Listing = TIEFormatListing::NotListed;
  IERegisterFormatHandler(nothing);
}

// The members named after a format, each with what it hands to the road.
struct TMemberCase {
  TIOFileType Code;
  const char* Name;
  bool Loads;
  std::function<bool(const QString& File)> Run;
};

template <class Load>
std::function<bool(const QString&)> IOLoadsFile(Load Member) {
  return [Member](const QString& File) {
    TVazuzAdIO io;
    return Member(io, File) && !io.Aborting();
  };
}

template <class Load>
std::function<bool(const QString&)> IOLoadsStream(Load Member) {
  return [Member](const QString&) {
    TVazuzAdIO io;
    TMemoryStream stream;
    WriteRecorded(&stream);
    stream.SetPosition(0);
    return Member(io, &stream) && !io.Aborting();
  };
}

std::function<bool(const QString&)> IOSavesFile(void (TVazuzAdIO::*Member)(const String&)) {
  return [Member](const QString& File) {
    TIEBitmap bitmap(4, 3, ie24RGB, 0.0);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    ((*io).*Member)(File);
    return !io->Aborting();
  };
}

std::function<bool(const QString&)> IOSavesStream(void (TVazuzAdIO::*Member)(TStream*)) {
  return [Member](const QString&) {
    TIEBitmap bitmap(4, 3, ie24RGB, 0.0);
    auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
    TMemoryStream stream;
    ((*io).*Member)(&stream);
    return !io->Aborting();
  };
}

std::function<bool(const QString&)> MIOLoadsFile(bool (TVazuzAdMIO::*Member)(const String&)) {
  return [Member](const QString& File) {
    TVazuzAdMIO mio;
    return (mio.*Member)(File);
  };
}

std::function<bool(const QString&)> MIOSavesFile(void (TVazuzAdMIO::*Member)(const String&, bool)) {
  return [Member](const QString& File) {
    TIEMultiBitmap frames;
    frames.AppendImage(3, 2, ie24RGB);
    auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
    ((*mio).*Member)(File, false);
    return !mio->Aborting();
  };
}

// The load and save members of one format of the single-image component.
#define IO_MEMBERS(CODE, NAME)                                                                                       \
  TMemberCase{CODE, "LoadFromFile" #NAME, true,                                                                      \
              IOLoadsFile([](TVazuzAdIO& IO, const QString& F) { return bool(IO.LoadFromFile##NAME(F)); })},        \
      TMemberCase{CODE, "LoadFromStream" #NAME, true,                                                                \
                  IOLoadsStream([](TVazuzAdIO& IO, TStream* S) { return bool(IO.LoadFromStream##NAME(S)); })},      \
      TMemberCase{CODE, "SaveToFile" #NAME, false, IOSavesFile(&TVazuzAdIO::SaveToFile##NAME)},                      \
      TMemberCase{CODE, "SaveToStream" #NAME, false, IOSavesStream(&TVazuzAdIO::SaveToStream##NAME)}

TEST(RecordRoads, TheMembersNamedAfterAFormatGoThroughItsRecord) {
  const std::vector<TMemberCase> cases = {
      IO_MEMBERS(ioGIF, GIF), IO_MEMBERS(ioDCX, DCX), IO_MEMBERS(ioPCX, PCX), IO_MEMBERS(ioTGA, TGA),
      IO_MEMBERS(ioBMP, BMP), IO_MEMBERS(ioJPEG, Jpeg), IO_MEMBERS(ioPNG, PNG), IO_MEMBERS(ioDICOM, DICOM),
      IO_MEMBERS(ioICO, ICO), IO_MEMBERS(ioPXM, PXM), IO_MEMBERS(ioJP2, JP2), IO_MEMBERS(ioJ2K, J2K),
      IO_MEMBERS(ioWBMP, WBMP), IO_MEMBERS(ioBMPRAW, BMPRAW), IO_MEMBERS(ioPSD, PSD), IO_MEMBERS(ioWEBP, WebP),
      IO_MEMBERS(ioHDP, HDP),
      // The TIFF loaders answer with a page count, -1 when they fail.
      TMemberCase{ioTIFF, "LoadFromFileTIFF", true,
                  IOLoadsFile([](TVazuzAdIO& IO, const QString& F) { return IO.LoadFromFileTIFF(F) >= 0; })},
      TMemberCase{ioTIFF, "LoadFromStreamTIFF", true,
                  IOLoadsStream([](TVazuzAdIO& IO, TStream* S) { return IO.LoadFromStreamTIFF(S) >= 0; })},
      TMemberCase{ioTIFF, "SaveToFileTIFF", false, IOSavesFile(&TVazuzAdIO::SaveToFileTIFF)},
      TMemberCase{ioTIFF, "SaveToStreamTIFF", false, IOSavesStream(&TVazuzAdIO::SaveToStreamTIFF)},
      TMemberCase{ioCUR, "LoadFromFileCUR", true,
                  IOLoadsFile([](TVazuzAdIO& IO, const QString& F) { return IO.LoadFromFileCUR(F); })},
      TMemberCase{ioCUR, "LoadFromStreamCUR", true,
                  IOLoadsStream([](TVazuzAdIO& IO, TStream* S) { return IO.LoadFromStreamCUR(S); })},
      TMemberCase{ioRAW, "LoadFromFileRAW", true,
                  IOLoadsFile([](TVazuzAdIO& IO, const QString& F) { return IO.LoadFromFileRAW(F); })},
      TMemberCase{ioRAW, "LoadFromStreamRAW", true,
                  IOLoadsStream([](TVazuzAdIO& IO, TStream* S) { return IO.LoadFromStreamRAW(S); })},
      TMemberCase{ioPS, "SaveToFilePS", false, IOSavesFile(&TVazuzAdIO::SaveToFilePS)},
      TMemberCase{ioPS, "SaveToStreamPS", false, IOSavesStream(&TVazuzAdIO::SaveToStreamPS)},
      TMemberCase{ioPDF, "LoadFromFilePDF", true, IOLoadsFile([](TVazuzAdIO& IO, const QString& F) {
                    return IO.LoadFromFilePDF(F, -1, -1, AnsiString());
                  })},
      TMemberCase{ioPDF, "LoadFromStreamPDF", true, IOLoadsStream([](TVazuzAdIO& IO, TStream* S) {
                    return IO.LoadFromStreamPDF(S, -1, -1, AnsiString());
                  })},
      TMemberCase{ioPDF, "SaveToFilePDF", false, IOSavesFile(&TVazuzAdIO::SaveToFilePDF)},
      TMemberCase{ioPDF, "SaveToStreamPDF", false, IOSavesStream(&TVazuzAdIO::SaveToStreamPDF)},
      TMemberCase{ioSVG, "ImportFromFileSVG", true, IOLoadsFile([](TVazuzAdIO& IO, const QString& F) {
                    return IO.ImportFromFileSVG(F, -1, -1, true);
                  })},
      TMemberCase{ioSVG, "ImportFromStreamSVG", true, IOLoadsStream([](TVazuzAdIO& IO, TStream* S) {
                    return IO.ImportFromStreamSVG(S, -1, -1, true);
                  })},
      TMemberCase{ioSVG, "SaveToFileSVG", false, IOSavesFile(&TVazuzAdIO::SaveToFileSVG)},
      TMemberCase{ioSVG, "SaveToStreamSVG", false, IOSavesStream(&TVazuzAdIO::SaveToStreamSVG)},
      TMemberCase{ioWMF, "ImportMetafile(name)", true, IOLoadsFile([](TVazuzAdIO& IO, const QString& F) {
                    return IO.ImportMetafile(F, -1, -1, true);
                  })},
      TMemberCase{ioWMF, "ImportMetafile(stream)", true, IOLoadsStream([](TVazuzAdIO& IO, TStream* S) {
                    return IO.ImportMetafile(S, -1, -1, false, clWhite, true);
                  })},
      TMemberCase{ioLYR, "LoadFromFileIEN", true,
                  IOLoadsFile([](TVazuzAdIO& IO, const QString& F) { return IO.LoadFromFileIEN(F, false); })},
      TMemberCase{ioLYR, "LoadFromStreamIEN", true,
                  IOLoadsStream([](TVazuzAdIO& IO, TStream* S) { return IO.LoadFromStreamIEN(S, false); })},
      TMemberCase{ioZIPARCHIVE, "LoadFromFileZIP", true, IOLoadsFile([](TVazuzAdIO& IO, const QString& F) {
                    return IO.LoadFromFileZIP(F, 0, AnsiString());
                  })},
      TMemberCase{ioZIPARCHIVE, "LoadFromStreamZIP", true, IOLoadsStream([](TVazuzAdIO& IO, TStream* S) {
                    return IO.LoadFromStreamZIP(S, 0, AnsiString());
                  })},
      // The multi-frame component's members of the formats it walks itself.
      TMemberCase{ioGIF, "TVazuzAdMIO::LoadFromFileGIF", true, MIOLoadsFile(&TVazuzAdMIO::LoadFromFileGIF)},
      TMemberCase{ioGIF, "TVazuzAdMIO::SaveToFileGIF", false, MIOSavesFile(&TVazuzAdMIO::SaveToFileGIF)},
      TMemberCase{ioTIFF, "TVazuzAdMIO::LoadFromFileTIFF", true, MIOLoadsFile(&TVazuzAdMIO::LoadFromFileTIFF)},
      TMemberCase{ioTIFF, "TVazuzAdMIO::SaveToFileTIFF", false, MIOSavesFile(&TVazuzAdMIO::SaveToFileTIFF)},
      TMemberCase{ioICO, "TVazuzAdMIO::LoadFromFileICO", true, MIOLoadsFile(&TVazuzAdMIO::LoadFromFileICO)},
      TMemberCase{ioICO, "TVazuzAdMIO::SaveToFileICO", false, MIOSavesFile(&TVazuzAdMIO::SaveToFileICO)},
      TMemberCase{ioCUR, "TVazuzAdMIO::LoadFromFileCUR", true, MIOLoadsFile(&TVazuzAdMIO::LoadFromFileCUR)},
      TMemberCase{ioDCX, "TVazuzAdMIO::LoadFromFileDCX", true, MIOLoadsFile(&TVazuzAdMIO::LoadFromFileDCX)},
      TMemberCase{ioDCX, "TVazuzAdMIO::SaveToFileDCX", false, MIOSavesFile(&TVazuzAdMIO::SaveToFileDCX)},
      TMemberCase{ioDICOM, "TVazuzAdMIO::LoadFromFileDICOM", true, MIOLoadsFile(&TVazuzAdMIO::LoadFromFileDICOM)},
      TMemberCase{ioDICOM, "TVazuzAdMIO::SaveToFileDICOM", false, MIOSavesFile(&TVazuzAdMIO::SaveToFileDICOM)},
      TMemberCase{ioPS, "TVazuzAdMIO::SaveToFilePS", false, MIOSavesFile(&TVazuzAdMIO::SaveToFilePS)},
      TMemberCase{ioPDF, "TVazuzAdMIO::SaveToFilePDF", false, MIOSavesFile(&TVazuzAdMIO::SaveToFilePDF)},
  };
  for (const TMemberCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString file = RecordedFile(dir, *IEFormatHandler(c.Code));
    TCalls calls;
    TRecordSwap swap(c.Code, calls);
    EXPECT_TRUE(c.Run(file));
    EXPECT_GT(c.Loads ? calls.Reads : calls.Writes, 0);
  }
}

#undef IO_MEMBERS

// A format without a codec (none is part of this system, or its outside
// library went away) is still detected and named: both front ends refuse
// it by its name.
TEST(RecordRoads, FormatsWithoutACodecAreNamedAndRefused) {
  struct TCase {
    TIOFileType Code;
    const char* Extension;
    const char* Message;
  };
  const TCase cases[] = {
      {ioEMF, "emf", "Enhanced metafile loading is not supported yet: the library has no codec for it"},
      {ioHEIF, "heic",
       "HEIF loading is not available on this system: there is no system imaging component and the library has no "
       "codec of its own for it"},
      {ioPNG, "png", "PNG loading is not supported yet: the library has no codec for it"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file.") + QString::fromLatin1(c.Extension));
    ASSERT_TRUE(outside_tools::WriteFileBytes(file, QByteArray(kRecorded)));
    const TIEFormatHandler kept = *IEFormatHandler(c.Code);
    IEUnregisterStandardCodec(c.Code);
    TVazuzAdIO io;
    EXPECT_FALSE(io.LoadFromFile(file, c.Code));
    EXPECT_EQ(io.LastError(), QString::fromLatin1(c.Message));
    TVazuzAdMIO mio;
    EXPECT_FALSE(mio.LoadFromFile(file, c.Code));
    IERegisterFormatHandler(kept);
    // Named and known by its extension all the same.
    EXPECT_EQ(IEFormatHandler(c.Code)->Label.isEmpty(), false);
  }
}

}  // namespace
