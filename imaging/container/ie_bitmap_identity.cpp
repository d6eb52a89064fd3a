// Identity of a TIEBitmap and its hand-offs: a digest of the pixels
// (GetHash), pixel equality of two containers (Equals), the size test used
// before a container is reused (IsSize), the composition of the Base64 image
// text, the effects chain and the exchange with the image objects of the
// optional computer-vision plug-in.
//
// AsBase64 itself saves and loads through the image I/O component, so it is
// defined beside the container's other load and save members, in the I/O
// layer (ie_bitmap_file_io.cpp). The vision hand-off stands on a plug-in
// that this platform does not load; it says so with an EIEException rather
// than pretend to have worked.
#include "imaging/container/ie_bitmap_identity.h"

#include "imaging/container/ie_bitmap.h"

#include "imaging/container/effects_chain.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/imaging_engines.h"
#include "imaging/metadata/format_registry.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <optional>

namespace {

// Digest algorithms by their CryptoAPI identifiers; every caller passes MD5.
constexpr uint16_t kCalgMD4 = 0x8002;
constexpr uint16_t kCalgMD5 = 0x8003;
constexpr uint16_t kCalgSHA1 = 0x8004;
constexpr uint16_t kCalgSHA256 = 0x800C;
constexpr uint16_t kCalgSHA384 = 0x800D;
constexpr uint16_t kCalgSHA512 = 0x800E;

std::optional<QCryptographicHash::Algorithm> DigestAlgorithm(uint16_t HashAlgorithm) {
  switch (HashAlgorithm) {
    case kCalgMD4: return QCryptographicHash::Md4;
    case kCalgMD5: return QCryptographicHash::Md5;
    case kCalgSHA1: return QCryptographicHash::Sha1;
    case kCalgSHA256: return QCryptographicHash::Sha256;
    case kCalgSHA384: return QCryptographicHash::Sha384;
    case kCalgSHA512: return QCryptographicHash::Sha512;
    default: return std::nullopt;
  }
}

constexpr const char* kVisionLibraryMissing =
    "A required library file (vodadevi64.dll) has not been initialized, or is outdated (Version expected: %1)";
constexpr const char* kVisionLibraryVersion = "8.1.6.0";

[[noreturn]] void RaiseVisionLibraryMissing() {
  throw EIEException(String::fromLatin1(kVisionLibraryMissing).arg(String::fromLatin1(kVisionLibraryVersion)));
}

// One pass of the digest over C. ImageIsPaletted: the image being hashed (C
// itself, or the image whose alpha channel C is) is ie8p.
void FeedPass(QCryptographicHash& Hash, TIEBitmap& C, int32_t SampleCount, bool ImageIsPaletted) {
  const int32_t width = C.Width();
  const int32_t height = C.Height();
  const int64_t pixelBytes = (int64_t(width) * C.BitCount() + 7) / 8;
  // An empty image has no rows to sample or feed.
  if (width > 0 && height > 0 && pixelBytes > 0) {
    if (SampleCount > 0) {
      const int64_t rowStep = std::max<int64_t>(height / SampleCount, 1);
      const int64_t colStep = std::max<int64_t>(width / SampleCount, 1);
      int64_t row = 0;
      int64_t col = 0;
      for (int32_t i = 0; i < SampleCount; ++i) {
        const auto r = int32_t(row % height);
        // The column picks a byte of the row, not a pixel; a 1-bit row has
        // fewer bytes than pixels, so the pick stays within its bytes.
        int64_t offset = col % width;
        if (offset >= pixelBytes) offset %= pixelBytes;
        if (const auto* p = static_cast<const uint8_t*>(C.GetRow(r))) {
          Hash.addData(QByteArrayView(p + offset, 1));
          C.FreeRow(r);
        }
        row += rowStep;
        col += colStep;
      }
    } else {
      for (int32_t r = height - 1; r >= 0; --r) {
        const auto* p = static_cast<const uint8_t*>(C.GetRow(r));
        if (!p) throw EIEException("Unable to add hash data");
        Hash.addData(QByteArrayView(p, pixelBytes));
        C.FreeRow(r);
      }
    }
  }
  if (ImageIsPaletted) {
    const int32_t n = C.PaletteLength();
    QByteArray entries;
    entries.reserve(qsizetype(n) * 3);
    for (int32_t i = 0; i < n; ++i) {
      const TRGB c = C.GetPalette(i);
      entries.append(char(c.b));
      entries.append(char(c.g));
      entries.append(char(c.r));
    }
    Hash.addData(entries);
  }
}

}  // namespace

// ---- Digest and equality -------------------------------------------------------

AnsiString TIEBitmap::GetHash(uint16_t HashAlgorithm, int32_t SampleCount, bool IncludeAlpha) {
  const auto algorithm = DigestAlgorithm(HashAlgorithm);
  if (!algorithm) throw EIEException("Unable to create Crypto Hash");
  QCryptographicHash hash(*algorithm);
  const bool paletted = PixelFormat() == ie8p;
  FeedPass(hash, *this, SampleCount, paletted);
  // The alpha channel is hashed only when it exists; it is not made for this.
  if (IncludeAlpha && fAlphaChannel) FeedPass(hash, *fAlphaChannel, SampleCount, paletted);
  return hash.result().toHex().toStdString();
}

bool TIEBitmap::Equals(TIEBitmap* Bitmap) {
  if (Bitmap == this) return true;
  if (!Bitmap) return false;
  if (!IsSize(Bitmap->Width(), Bitmap->Height(), Bitmap->PixelFormat())) return false;
  if (HasAlphaChannel(false) != Bitmap->HasAlphaChannel(false)) return false;
  if (GetHash(kCalgMD5, 0, false) != Bitmap->GetHash(kCalgMD5, 0, false)) return false;
  if (HasAlphaChannel(false))
    return fAlphaChannel->GetHash(kCalgMD5, 0, false) == Bitmap->fAlphaChannel->GetHash(kCalgMD5, 0, false);
  return true;
}

bool TIEBitmap::IsSize(int32_t aWidth, int32_t aHeight, TIEPixelFormat aPixelFormat) {
  if (aWidth != Width() || aHeight != Height()) return false;
  return aPixelFormat == ieNull || aPixelFormat == PixelFormat();
}

// ---- Base64 text ---------------------------------------------------------------

AnsiString IEBase64ImageText(TIOFileType& FileType, const std::vector<uint8_t>& Base64Lines) {
  if (Base64Lines.empty()) return {};
  TIEFileFormatInfo* info = IEFormatInfoFromType(FileType);
  if (!info) {
    FileType = ioJPEG;
    info = IEFormatInfoFromType(FileType);
  }
  AnsiString text = "image/";
  if (info) text += info->SuitableExtension().toStdString();
  text += ";base64,";
  text.append(Base64Lines.begin(), Base64Lines.end());
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
  return text;
}

// ---- Effects chain -------------------------------------------------------------

TIEImageEffectsList* TIEBitmap::EffectsChain() {
  if (!fEffectsChain) fEffectsChain = IEOwn(new TIEImageEffectsList(this));
  return fEffectsChain.get();
}

bool TIEBitmap::EffectsChain_Enabled() {
  // No chain: not enabled, and nothing is created by asking.
  return fEffectsChain && fEffectsChain->Enabled();
}

void TIEBitmap::SetEffectsChain_Enabled(bool Value) {
  if (Value == EffectsChain_Enabled()) return;
  EffectsChain()->SetEnabled(Value);
}

// ---- Vision-library hand-off ---------------------------------------------------

TRUDeduviImage* TIEBitmap::GetRUDeduviImage(bool) {
  if (!IEGetGlobalSettings()->ActivePlugIns().Contains(iepiRUDeduvi)) RaiseVisionLibraryMissing();
  // An active plug-in would have to be one this platform loaded: there is none.
  throw EIEException("The vision library is not available on this platform");
}

void TIEBitmap::AssignRUDeduviImage(TRUDeduviImage* Source) {
  if (!Source) throw EIEException("Invalid Source");
  // Only the plug-in makes its image objects, and it is not loaded.
  RaiseVisionLibraryMissing();
}
