// ICC colour profile: the profile bytes, the header fields shown to users,
// the built-in profiles and row conversion through LittleCMS.
#include "imaging/metadata/icc_profile.h"

#include "imaging/metadata/metadata_stream_io.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/safe_save.h"

#include <QFile>
#include <QStandardPaths>

#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>

using namespace ie_metadata_io;

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTagTableOffset = 132;
constexpr size_t kTagEntrySize = 12;
constexpr uint32_t kMaxTagCount = 1000;
// desc and cprt tags of this size or more are not read, nor texts this long.
constexpr uint32_t kMaxTextTagSize = 1000;
constexpr size_t kMaxTextLength = 1000;

// A 4-byte signature as text up to its first zero byte.
AnsiString Signature(const uint8_t* p) {
  size_t n = 0;
  while (n < 4 && p[n] != 0) ++n;
  return AnsiString(reinterpret_cast<const char*>(p), n);
}

// ---- Built-in profiles -------------------------------------------------------

// Candidate files under each data folder's color/icc, in order of preference.
// The sRGB and Adobe RGB (1998) compatible profiles are icc-profiles-free's,
// the CMYK one (an output-class CMYK profile with a Lab connection space and
// all three intents) Ghostscript's; the colord and Ghostscript RGB profiles
// stand in when the first choice is missing.
const std::vector<const char*>& Candidates(TIEICCBuiltIn Which) {
  static const std::vector<const char*> sRGB = {"sRGB.icc", "colord/sRGB.icc", "ghostscript/srgb.icc"};
  static const std::vector<const char*> adobe = {"compatibleWithAdobeRGB1998.icc", "colord/AdobeRGB1998.icc",
                                                 "ghostscript/a98.icc"};
  static const std::vector<const char*> cmyk = {"ghostscript/default_cmyk.icc", "ghostscript/ps_cmyk.icc"};
  switch (Which) {
    case TIEICCBuiltIn::sRGB: return sRGB;
    case TIEICCBuiltIn::AdobeRGB1998: return adobe;
    case TIEICCBuiltIn::CMYK: break;
  }
  return cmyk;
}

QStringList DataFolders() {
  QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  for (const char* fallback : {"/usr/local/share", "/usr/share"})
    if (!folders.contains(QLatin1String(fallback))) folders << QLatin1String(fallback);
  return folders;
}

// The bytes of a built-in profile, read once per process; empty when no
// candidate file can be read.
const std::vector<uint8_t>& BuiltInBytes(TIEICCBuiltIn Which) {
  static std::once_flag once[3];
  static std::vector<uint8_t> bytes[3];
  const int slot = static_cast<int>(Which);
  std::call_once(once[slot], [&] {
    const String path = IEICCBuiltInProfilePath(Which);
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray data = file.readAll();
    bytes[slot].assign(data.begin(), data.end());
  });
  return bytes[slot];
}

// ---- Row layouts -------------------------------------------------------------

bool IsLayout(int32_t Format) { return Format >= iecmsRGB && Format <= iecmsYCBCR; }

bool IsWritableLayout(int32_t Format) {
  return Format == iecmsBGR || Format == iecmsCMYK || Format == iecmsCIELab || Format == iecmsGray8 ||
         Format == iecmsGray16 || Format == iecmsRGB48;
}

int LayoutChannels(int32_t Format) {
  switch (Format) {
    case iecmsCMYK:
    case iecmsCMYK6: return 4;
    case iecmsGray8:
    case iecmsGray16: return 1;
    default: return 3;
  }
}

// The engine's 16-bit pixel type for a layout's colour type. The generic
// three-channel type of YCbCr rows takes any profile of three channels.
cmsUInt32Number EngineType(int32_t Format, cmsHPROFILE Profile) {
  switch (Format) {
    case iecmsRGB:
    case iecmsBGR:
    case iecmsRGB48:
    case iecmsRGB48_SE: return TYPE_RGB_16;
    case iecmsCMYK:
    case iecmsCMYK6: return TYPE_CMYK_16;
    case iecmsCIELab: return TYPE_Lab_16;
    case iecmsGray8:
    case iecmsGray16: return TYPE_GRAY_16;
    case iecmsYCBCR:
      if (cmsChannelsOf(cmsGetColorSpace(Profile)) != 3) return 0;
      return COLORSPACE_SH(PT_ANY) | CHANNELS_SH(3) | BYTES_SH(2);
    default: return 0;
  }
}

uint16_t Word(const uint8_t* p) {
  uint16_t w;
  std::memcpy(&w, p, 2);
  return w;
}

uint16_t Expand(uint8_t v) { return static_cast<uint16_t>(v * 257u); }

// Row bytes to 16-bit channel values. Lab a and b are signed bytes, moved by
// 128 so that -128..127 covers the whole word range with 0 at 0x8080.
void Unpack(int32_t Format, const uint8_t* In, uint16_t* Out, int32_t Width) {
  for (int32_t x = 0; x < Width; ++x) {
    switch (Format) {
      case iecmsRGB:
      case iecmsYCBCR:
        Out[0] = Expand(In[0]); Out[1] = Expand(In[1]); Out[2] = Expand(In[2]);
        In += 3; Out += 3;
        break;
      case iecmsBGR:
        Out[0] = Expand(In[2]); Out[1] = Expand(In[1]); Out[2] = Expand(In[0]);
        In += 3; Out += 3;
        break;
      case iecmsCMYK:
        for (int c = 0; c < 4; ++c) Out[c] = Expand(uint8_t(255 - In[c]));
        In += 4; Out += 4;
        break;
      case iecmsCMYK6:
        for (int c = 0; c < 4; ++c) Out[c] = Expand(In[c]);
        In += 6; Out += 4;
        break;
      case iecmsCIELab:
        Out[0] = Expand(In[0]);
        Out[1] = Expand(uint8_t(int(int8_t(In[1])) + 128));
        Out[2] = Expand(uint8_t(int(int8_t(In[2])) + 128));
        In += 3; Out += 3;
        break;
      case iecmsGray8:
        Out[0] = Expand(In[0]);
        In += 1; Out += 1;
        break;
      case iecmsGray16:
        Out[0] = Word(In);
        In += 2; Out += 1;
        break;
      case iecmsRGB48:
        for (int c = 0; c < 3; ++c) Out[c] = Word(In + 2 * c);
        In += 6; Out += 3;
        break;
      case iecmsRGB48_SE:
        for (int c = 0; c < 3; ++c) Out[c] = static_cast<uint16_t>((In[2 * c] << 8) | In[2 * c + 1]);
        In += 6; Out += 3;
        break;
      default: return;
    }
  }
}

void PutWord(uint8_t* p, uint16_t w) { std::memcpy(p, &w, 2); }
uint8_t High(uint16_t w) { return static_cast<uint8_t>(w >> 8); }

void Pack(int32_t Format, const uint16_t* In, uint8_t* Out, int32_t Width) {
  for (int32_t x = 0; x < Width; ++x) {
    switch (Format) {
      case iecmsBGR:
        Out[0] = High(In[2]); Out[1] = High(In[1]); Out[2] = High(In[0]);
        In += 3; Out += 3;
        break;
      case iecmsCMYK:
        for (int c = 0; c < 4; ++c) Out[c] = uint8_t(255 - High(In[c]));
        In += 4; Out += 4;
        break;
      case iecmsCIELab:
        Out[0] = High(In[0]);
        Out[1] = uint8_t(int(High(In[1])) - 128);
        Out[2] = uint8_t(int(High(In[2])) - 128);
        In += 3; Out += 3;
        break;
      case iecmsGray8:
        Out[0] = High(In[0]);
        In += 1; Out += 1;
        break;
      case iecmsGray16:
        PutWord(Out, In[0]);
        In += 1; Out += 2;
        break;
      case iecmsRGB48:
        for (int c = 0; c < 3; ++c) PutWord(Out + 2 * c, In[c]);
        In += 3; Out += 6;
        break;
      default: return;
    }
  }
}

}  // namespace

String IEICCBuiltInProfilePath(TIEICCBuiltIn Which) {
  for (const String& folder : DataFolders())
    for (const char* name : Candidates(Which)) {
      const String path = folder + QStringLiteral("/color/icc/") + QLatin1String(name);
      if (QFile::exists(path)) return path;
    }
  return String();
}

// ---- TIEICC ------------------------------------------------------------------

TIEICC::TIEICC(bool /*UseLCMS*/) {}

TIEICC::~TIEICC() { Clear(); }

int32_t TIEICC::LayoutPixelSize(int32_t Format) {
  switch (Format) {
    case iecmsRGB:
    case iecmsBGR:
    case iecmsCIELab:
    case iecmsYCBCR: return 3;
    case iecmsCMYK: return 4;
    case iecmsCMYK6:
    case iecmsRGB48:
    case iecmsRGB48_SE: return 6;
    case iecmsGray8: return 1;
    case iecmsGray16: return 2;
    default: return 0;
  }
}

int32_t TIEICC::LayoutOfPixelFormat(TIEPixelFormat Format) {
  switch (Format) {
    case ie8g: return iecmsGray8;
    case ie16g: return iecmsGray16;
    case ie24RGB: return iecmsBGR;
    case ieCMYK: return iecmsCMYK;
    case ie48RGB: return iecmsRGB48;
    case ieCIELab: return iecmsCIELab;
    default: return -1;
  }
}

void TIEICC::Clear() {
  FreeTransform();
  if (fMSProfile != nullptr) cmsCloseProfile(static_cast<cmsHPROFILE>(fMSProfile));
  fMSProfile = nullptr;
  fRaw.clear();
  fApplied = false;
  fDescription.clear();
  // The header texts go too, so an empty profile never shows a stale one.
  fCopyright.clear();
  fInputColorSpace.clear();
  fOutputColorSpace.clear();
}

void TIEICC::OpenProfile() {
  if (!fRaw.empty()) fMSProfile = cmsOpenProfileFromMem(fRaw.data(), static_cast<cmsUInt32Number>(fRaw.size()));
  ParseHeader();
}

void TIEICC::ParseHeader() {
  fCopyright.clear();
  fDescription.clear();
  fInputColorSpace.clear();
  fOutputColorSpace.clear();
  const uint8_t* p = fRaw.data();
  const size_t len = fRaw.size();
  if (len <= kHeaderSize) return;
  fInputColorSpace = Signature(p + 16);
  fOutputColorSpace = Signature(p + 20);
  if (len < kTagTableOffset) return;

  const TByteReader profile(p, len, false);
  const uint32_t count = profile.BE32At(kHeaderSize);
  if (count > kMaxTagCount) return;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = kTagTableOffset + size_t(i) * kTagEntrySize;
    if (entry + kTagEntrySize > len) break;
    const uint8_t* e = p + entry;
    const uint32_t offset = profile.BE32At(entry + 4);
    const uint32_t size = profile.BE32At(entry + 8);
    // A tag must lie wholly inside the profile.
    if (offset > len || size > len - offset) break;
    const bool isDesc = std::memcmp(e, "desc", 4) == 0;
    const bool isCprt = std::memcmp(e, "cprt", 4) == 0;
    if ((!isDesc && !isCprt) || size >= kMaxTextTagSize) continue;

    const uint8_t* data = p + offset;
    AnsiString text;
    bool found = false;
    if (size >= 4 && std::memcmp(data, "mluc", 4) == 0) {
      if (size < 28) continue;
      const uint32_t strLen = profile.BE32At(offset + 20);
      const uint32_t strOffset = profile.BE32At(offset + 24);
      if (strLen % 2 != 0 || strOffset > len - offset || strLen > len - offset - strOffset) continue;
      String s;
      for (uint32_t k = 0; k < strLen; k += 2)
        s.append(QChar(char16_t(profile.BE16At(size_t(offset) + strOffset + k))));
      text = StringToAnsi(s);
      found = true;
    } else {
      const size_t at = isDesc ? 12 : 8;
      if (size <= at) continue;
      const auto* start = reinterpret_cast<const char*>(data + at);
      const size_t room = size - at;
      const void* zero = std::memchr(start, 0, room);
      const size_t n = zero ? size_t(static_cast<const char*>(zero) - start) : room;
      if (n < kMaxTextLength) {
        text.assign(start, n);
        found = true;
      }
    }
    if (!found) continue;
    if (isDesc)
      fDescription = text;
    else
      fCopyright = text;
  }
}

void TIEICC::LoadFromBuffer(const void* buffer, int32_t bufferlen) {
  Clear();
  if (buffer != nullptr && bufferlen > 0) {
    const auto* b = static_cast<const uint8_t*>(buffer);
    fRaw.assign(b, b + bufferlen);
  }
  OpenProfile();
}

void TIEICC::LoadFromStream(TStream* Stream, bool StandardICC) {
  Clear();
  int64_t length = 0;
  if (StandardICC) {
    // The whole stream's size from the current position; bytes beyond the
    // end stay zero.
    length = Stream->Size();
  } else {
    int32_t stored = 0;
    if (!ReadLE(Stream, stored)) stored = 0;
    // A length beyond the stream's end is cut to the bytes there are, so a
    // corrupt count never makes a large block of nothing.
    length = std::min<int64_t>(std::max<int32_t>(stored, 0), BytesLeft(Stream));
  }
  if (length > 0) {
    fRaw.assign(static_cast<size_t>(length), 0);
    int64_t done = 0;
    while (done < length) {
      const int64_t n = Stream->Read(fRaw.data() + done, length - done);
      if (n <= 0) break;
      done += n;
    }
  }
  OpenProfile();
}

void TIEICC::LoadFromFile(const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file, true);
}

void TIEICC::SaveToStream(TStream* Stream, bool StandardICC) const {
  if (!StandardICC) WriteLE<int32_t>(Stream, RawLength());
  if (!fRaw.empty()) Stream->WriteBuffer(fRaw.data(), static_cast<int64_t>(fRaw.size()));
}

void TIEICC::SaveToFile(const String& FileName) const {
  SafeSaveToFileOrRaise(FileName, fRaw.data(), fRaw.size());
}

void TIEICC::Assign(const TIEICC* source) {
  if (source == this) return;
  Clear();
  if (source != nullptr && !source->fRaw.empty()) {
    fRaw = source->fRaw;
    OpenProfile();
  }
}

void TIEICC::AssignBuiltIn(TIEICCBuiltIn Which) {
  const std::vector<uint8_t>& bytes = BuiltInBytes(Which);
  Clear();
  fRaw = bytes;
  OpenProfile();
}

void TIEICC::Assign_sRGBProfile() { AssignBuiltIn(TIEICCBuiltIn::sRGB); }
void TIEICC::Assign_AdobeRGB1998() { AssignBuiltIn(TIEICCBuiltIn::AdobeRGB1998); }
void TIEICC::Assign_CMYKProfile() { AssignBuiltIn(TIEICCBuiltIn::CMYK); }
void TIEICC::Assign_LabProfile(double, double, double) { Clear(); }
void TIEICC::Assign_LabProfileFromTemp(int32_t) { Clear(); }
void TIEICC::Assign_LabProfileD50() { Clear(); }
void TIEICC::Assign_XYZProfile() { Clear(); }

void TIEICC::FreeTransform() {
  if (fMSTransform != nullptr) {
    cmsDeleteTransform(static_cast<cmsHTRANSFORM>(fMSTransform));
    fApplied = true;
  }
  fMSTransform = nullptr;
  fDestination = nullptr;
}

bool TIEICC::InitTransform(TIEICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent,
                           int32_t Flags) {
  if (fMSTransform != nullptr && InputFormat == fInputFormat && OutputFormat == fOutputFormat &&
      Intent == fIntent && Flags == fFlags)
    return true;
  FreeTransform();
  fInputFormat = InputFormat;
  fOutputFormat = OutputFormat;
  fIntent = Intent;
  fFlags = Flags;
  if (Destination == nullptr || fMSProfile == nullptr || Destination->fMSProfile == nullptr) return false;
  if (!IsLayout(InputFormat) || !IsLayout(OutputFormat)) return false;

  auto* source = static_cast<cmsHPROFILE>(fMSProfile);
  auto* target = static_cast<cmsHPROFILE>(Destination->fMSProfile);
  const cmsUInt32Number inType = EngineType(InputFormat, source);
  const cmsUInt32Number outType = EngineType(OutputFormat, target);
  if (inType == 0 || outType == 0) return false;
  // Perceptual rendering in the engine's most exact mode; the engine falls
  // back to relative colorimetric for profiles without perceptual tables.
  fMSTransform = cmsCreateTransform(source, inType, target, outType, INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
  if (fMSTransform != nullptr) fDestination = Destination;
  return fMSTransform != nullptr;
}

bool TIEICC::Transform(TIEICC* Destination, int32_t InputFormat, int32_t OutputFormat, int32_t Intent, int32_t Flags,
                       const void* InputBuffer, void* OutputBuffer, int32_t ImageWidth) {
  if (!InitTransform(Destination, InputFormat, OutputFormat, Intent, Flags)) return false;
  if (ImageWidth <= 0 || !IsWritableLayout(OutputFormat)) return true;
  if (InputBuffer == nullptr || OutputBuffer == nullptr) return false;
  try {
    std::vector<uint16_t> in(size_t(ImageWidth) * size_t(LayoutChannels(InputFormat)));
    std::vector<uint16_t> out(size_t(ImageWidth) * size_t(LayoutChannels(OutputFormat)));
    Unpack(InputFormat, static_cast<const uint8_t*>(InputBuffer), in.data(), ImageWidth);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(fMSTransform), in.data(), out.data(),
                   static_cast<cmsUInt32Number>(ImageWidth));
    Pack(OutputFormat, out.data(), static_cast<uint8_t*>(OutputBuffer), ImageWidth);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool TIEICC::CheckTransform(int32_t InputFormat) const {
  if (fInputColorSpace.empty()) return true;
  switch (InputFormat) {
    case iecmsCMYK:
    case iecmsCMYK6: return fInputColorSpace == "CMYK";
    case iecmsCIELab: return fInputColorSpace == "Lab ";
    case iecmsGray8:
    case iecmsGray16: return fInputColorSpace == "GRAY";
    case iecmsYCBCR: return fInputColorSpace == "YCbr";
    case iecmsRGB:
    case iecmsBGR:
    case iecmsRGB48:
    case iecmsRGB48_SE: return fInputColorSpace == "RGB ";
    default: return false;
  }
}
