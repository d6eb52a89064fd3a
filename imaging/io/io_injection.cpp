// Metadata injection of TVazuzAdIO: the IPTC records, the EXIF block or the
// XMP packet of the parameter record in use into an existing JPEG, the EXIF
// directory into one page of a TIFF, a DICOM tag set into a DICOM file. The
// pixels are never decoded: the codecs copy every segment they do not
// replace byte for byte.
//
// The file forms hold the whole input and the whole output in memory and
// write the result through a temporary file beside the target that replaces
// it only when complete, so the original stays byte-identical on any failure.
#include "imaging/io/vazuzad_io.h"

#include "imaging/io/io_work_bracket.h"
#include "imaging/jpeg/jpeg_markers.h"
#include "imaging/jpeg/jpeg_transform.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/xmp_app1.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tiff_pages.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/streams.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

using TStreamInjector = std::function<bool(TStream* In, TStream* Out, TProgressRec& Progress)>;

// The JPEG file forms: the input read whole into memory, the codec run on
// memory streams, the output stored safely only when the codec succeeded.
bool InjectJpegFile(TVazuzAdIO* IO, const String& InputFileName, const String& OutputFileName,
                    const TStreamInjector& Injector) {
  IO->SetAborting(false);
  IO->SetLastError(String());
  TProgressRec progress = IO->MakeProgress();
  TIEFinishWorkGuard finish(IO, ieftAfterOther);
  IO->DoStartWork(ieftBeforeOther);
  // What the output was when the parameter record was read from it: a
  // change another program made since (a tag, a keyword) wins over this
  // write, which would otherwise drop it under values read before it.
  const TFileState read = IO->ExpectedParamsFileState(OutputFileName);
  const bool asLoaded = read.SameAs(IO->ExpectedFileState(OutputFileName));
  TMemoryStream input;
  try {
    input.LoadFromFile(InputFileName);
  } catch (const Exception& e) {
    IO->SetAborting(true);
    IO->SetLastError(e.Message());  // a missing file, or a link to one
    throw;
  }
  input.SetPosition(0);
  TMemoryStream output;
  output.SetSize(input.Size());
  output.SetPosition(0);
  const bool result = Injector(&input, &output, progress);
  output.SetSize(output.Position());
  if (!result) return finish.Finish(false);
  try {
    SafeSaveToFileOrRaise(OutputFileName, output.Memory(), size_t(output.Size()), &read);
  } catch (const Exception& e) {
    IO->SetAborting(true);
    IO->SetLastError(e.Message());
    throw;
  }
  // A later save of the loaded image over this file, or a second injection,
  // is not refused for the change made here.
  IO->NoteParamsFileWritten(OutputFileName);
  if (asLoaded) IO->NoteFileWritten(OutputFileName, true);
  return finish.Finish(true);
}

// ---- XMP into JPEG ----

// Everything from the stream's position to its end.
std::vector<uint8_t> ReadRest(TStream* Stream) {
  const int64_t rest = Stream->Size() - Stream->Position();
  std::vector<uint8_t> data(size_t(rest > 0 ? rest : 0));
  size_t got = 0;
  while (got < data.size()) {
    const int64_t n = Stream->Read(data.data() + got, int64_t(data.size() - got));
    if (n <= 0) break;
    got += size_t(n);
  }
  data.resize(got);
  return data;
}

// Appends Count bytes to Dest.
void Append(std::vector<uint8_t>& Dest, const uint8_t* Data, size_t Count) {
  if (Count == 0) return;
  const size_t old = Dest.size();
  Dest.resize(old + Count);
  std::memcpy(Dest.data() + old, Data, Count);
}

bool IsXMPPayload(const uint8_t* Data, size_t Length) {
  return Length >= size_t(kIEXMPAPP1IdentifierSize) &&
         std::memcmp(Data, kIEXMPAPP1Identifier, size_t(kIEXMPAPP1IdentifierSize)) == 0;
}

bool IsExifPayload(const uint8_t* Data, size_t Length) {
  return Length >= 6 && std::memcmp(Data, "Exif\0\0", 6) == 0;
}

// Copies the JPEG in Data to Out, dropping every XMP APP1 and writing
// Payload (when not empty) as one APP1 right after the leading APP0 and EXIF
// APP1 segments. False for data that is not a well-formed JPEG header (an
// invalid marker, a segment running past the end) or a payload that does not
// fit one segment; nothing is written then.
bool RewriteJpegXMP(const std::vector<uint8_t>& Data, const std::vector<uint8_t>& Payload, TStream* Out) {
  if (Payload.size() > size_t(kIEJpegMaxSegmentPayload)) return false;
  if (Data.size() < 4 || Data[0] != 0xFF || Data[1] != 0xD8) return false;
  std::vector<uint8_t> result;
  result.reserve(Data.size() + Payload.size() + 4);
  Append(result, Data.data(), 2);
  bool written = Payload.empty();
  auto writeXMP = [&] {
    if (written) return;
    const size_t length = Payload.size() + 2;
    const uint8_t head[4] = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length & 0xFF)};
    Append(result, head, 4);
    Append(result, Payload.data(), Payload.size());
    written = true;
  };
  size_t pos = 2;
  for (;;) {
    if (pos >= Data.size() || Data[pos] != 0xFF) return false;
    size_t m = pos + 1;
    while (m < Data.size() && Data[m] == 0xFF) ++m;  // fill bytes
    if (m >= Data.size()) return false;
    const uint8_t marker = Data[m];
    const size_t segmentStart = pos;
    pos = m + 1;
    if (marker == 0xDA || marker == 0xD9) {
      // Scan data and everything after it are copied as they are.
      writeXMP();
      Append(result, Data.data() + segmentStart, Data.size() - segmentStart);
      break;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      Append(result, Data.data() + segmentStart, pos - segmentStart);
      continue;
    }
    if (marker < 0xC0) return false;  // no valid marker
    if (pos + 2 > Data.size()) return false;
    const size_t length = TByteReader(Data, false).BE16At(pos);
    if (length < 2 || pos + length > Data.size()) return false;
    const uint8_t* payload = Data.data() + pos + 2;
    const size_t payloadLength = length - 2;
    const bool isApp0 = marker == 0xE0;
    const bool isExif = marker == 0xE1 && IsExifPayload(payload, payloadLength);
    const bool isXMP = marker == 0xE1 && IsXMPPayload(payload, payloadLength);
    if (!isApp0 && !isExif && !isXMP) writeXMP();
    if (!isXMP) Append(result, Data.data() + segmentStart, pos + length - segmentStart);
    pos += length;
  }
  Out->WriteBuffer(result.data(), int64_t(result.size()));
  return true;
}

bool InjectXMPStream(TStream* In, TStream* Out, const TIOParams* Params) {
  const std::vector<uint8_t> data = ReadRest(In);
  const std::vector<uint8_t> payload =
      Params->XMP_Info().empty() ? std::vector<uint8_t>() : IEMakeXMPAPP1(Params);
  return RewriteJpegXMP(data, payload, Out);
}

}  // namespace

// ---- IPTC ----

bool TVazuzAdIO::InjectJpegIPTC(const String& InputFileName, const String& OutputFileName) {
  TIOParams* params = GetParams();
  return InjectJpegFile(this, InputFileName, OutputFileName, [params](TStream* In, TStream* Out, TProgressRec& P) {
    return InjectJPEGIPTCStream(In, Out, params->IPTC_Info(), P);
  });
}

bool TVazuzAdIO::InjectJpegIPTC(const String& FileName) { return InjectJpegIPTC(FileName, FileName); }

bool TVazuzAdIO::InjectJpegIPTC(TStream* InputStream, TStream* OutputStream) {
  TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
  return InjectJPEGIPTCStream(InputStream, OutputStream, GetParams()->IPTC_Info(), progress);
}

// ---- EXIF ----

bool TVazuzAdIO::InjectJpegEXIF(const String& InputFileName, const String& OutputFileName) {
  TIOParams* params = GetParams();
  return InjectJpegFile(this, InputFileName, OutputFileName, [params](TStream* In, TStream* Out, TProgressRec& P) {
    return InjectJPEGEXIFStream(In, Out, params, P);
  });
}

bool TVazuzAdIO::InjectJpegEXIF(const String& FileName) { return InjectJpegEXIF(FileName, FileName); }

bool TVazuzAdIO::InjectJpegEXIF(TStream* InputStream, TStream* OutputStream) {
  TProgressRec progress = ProgressInitAbortOnlyPtr(nullptr, false);
  return InjectJPEGEXIFStream(InputStream, OutputStream, GetParams(), progress);
}

// ---- XMP ----

bool TVazuzAdIO::InjectJpegXMP(const String& InputFileName, const String& OutputFileName) {
  TIOParams* params = GetParams();
  return InjectJpegFile(this, InputFileName, OutputFileName,
                        [params](TStream* In, TStream* Out, TProgressRec&) { return InjectXMPStream(In, Out, params); });
}

bool TVazuzAdIO::InjectJpegXMP(const String& FileName) { return InjectJpegXMP(FileName, FileName); }

bool TVazuzAdIO::InjectJpegXMP(TStream* InputStream, TStream* OutputStream) {
  if (InputStream == nullptr || OutputStream == nullptr) return false;
  return InjectXMPStream(InputStream, OutputStream, GetParams());
}

// ---- TIFF ----

bool TVazuzAdIO::InjectTIFFEXIF(const String& FileName, int32_t pageIndex) {
  return InjectTIFFEXIF(FileName, FileName, pageIndex);
}

bool TVazuzAdIO::InjectTIFFEXIF(const String& InputFileName, const String& OutputFileName, int32_t pageIndex) {
  SetLastError(String());
  try {
    return TIFFInjectEXIF(nullptr, nullptr, InputFileName, OutputFileName, pageIndex, GetParams());
  } catch (const Exception& e) {
    SetAborting(true);
    SetLastError(e.Message());
    throw;
  }
}

bool TVazuzAdIO::InjectTIFFEXIF(TStream* InputStream, TStream* OutputStream, int32_t pageIndex) {
  return TIFFInjectEXIF(InputStream, OutputStream, String(), String(), pageIndex, GetParams());
}

// ---- DICOM ----
// The DICOM writer is not part of the library yet: the input is checked as
// the injection would check it, and nothing is written.

namespace {

// The tag rewriter of the DICOM handler; EIEException when the codec is not
// in the build.
const TIEInjectTags& DicomInjector() {
  const TIEFormatHandler* handler = IEFormatHandler(ioDICOM);
  if (!handler || !handler->InjectTags) throw EIEException("DICOM tag injection is not available");
  return handler->InjectTags;
}

// The tags written into the file: the record's when it holds any, else the
// file keeps its own.
const TIEDicomTags* InjectedTags(TIOParams* Params) {
  return Params->ContainsInfo().Contains(ierDicomTags) ? Params->DICOM_TagsOrNull() : nullptr;
}

}  // namespace

bool TVazuzAdIO::InjectDICOMTags(const String& InputFileName, const String& OutputFileName) {
  const TIEInjectTags& inject = DicomInjector();
  const TFileState read = TFileState::Of(OutputFileName);
  TMemoryStream input;
  {
    TFileStream file(InputFileName, fmOpenRead | fmShareDenyWrite);
    if (file.Size() == 0) throw EIEException("Read Error");
    input.CopyFrom(&file, 0);
  }
  input.SetPosition(0);
  // The new file is made in memory and stored over the target only when it
  // is complete: the same name in and out rewrites the file in place safely.
  TMemoryStream output;
  if (!inject(&input, InjectedTags(GetParams()), &output)) return false;
  SafeSaveToFileOrRaise(OutputFileName, output.Memory(), size_t(output.Size()), &read);
  return true;
}

bool TVazuzAdIO::InjectDICOMTags(const String& FileName) { return InjectDICOMTags(FileName, FileName); }

bool TVazuzAdIO::InjectDICOMTags(TStream* InputStream, TStream* OutputStream) {
  if (InputStream == nullptr || OutputStream == nullptr) return false;
  return DicomInjector()(InputStream, InjectedTags(GetParams()), OutputStream);
}

