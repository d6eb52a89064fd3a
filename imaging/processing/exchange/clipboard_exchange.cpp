// Copying images to and pasting them from the clipboard in the library's
// formats.
#include "imaging/processing/exchange/clipboard_exchange.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/processing/exchange/dib_export.h"
#include "imaging/processing/exchange/dib_import.h"
#include "platform/rtl/streams.h"

#include <cstring>
#include <exception>
#include <functional>
#include <memory>

namespace {

const String kPNGName = QStringLiteral("PNG");

// Closes the clipboard when it leaves scope, when it was opened here.
class TClipboardCloser {
 public:
  explicit TClipboardCloser(bool Close) : fClose(Close) {}
  ~TClipboardCloser() {
    if (fClose) CloseClipboard();
  }
  TClipboardCloser(const TClipboardCloser&) = delete;
  TClipboardCloser& operator=(const TClipboardCloser&) = delete;

 private:
  bool fClose;
};

bool PutStream(TClipboardFormat Format, TMemoryStream& Stream) {
  if (Stream.Size() <= 0) return false;
  TIEGlobalMemory block = TIEGlobalMemory::FromBytes(Stream.Memory(), size_t(Stream.Size()));
  return !block.IsNull() && SetClipboardData(Format, block);
}

}  // namespace

TClipboardFormat IERawClipboardFormat() { return RegisterClipboardFormat(String::fromLatin1(kIERawClipboardFormatName)); }
TClipboardFormat IELayerClipboardFormat() { return RegisterClipboardFormat(String::fromLatin1(kIELayerClipboardFormatName)); }
TClipboardFormat IEPNGClipboardFormat() {
  // The number is the process's from its first registration on.
  static const TClipboardFormat format = RegisterClipboardFormat(kPNGName);
  return format;
}

TIEGlobalMemory IEMaskedBitmapToDIB(TIEBitmap* Bitmap, TIEMask* Mask, TColor Background, int32_t DpiX,
                                    int32_t DpiY) {
  if (!Bitmap || !Mask || Mask->IsEmpty() || Mask->X2() < Mask->X1() || Mask->Y2() < Mask->Y1()) return {};
  TIEBitmap part;
  if (!part.Allocate(Mask->X2() - Mask->X1() + 1, Mask->Y2() - Mask->Y1() + 1, Bitmap->PixelFormat(), -1, 255))
    return {};
  if (Bitmap->PixelFormat() == ie8p) Bitmap->CopyPaletteTo(&part);
  part.Fill(double(Background));
  Mask->CopyIEBitmap(&part, Bitmap, true, false, false);
  return _CopyBitmaptoDIBEx(&part, 0, 0, 0, 0, DpiX, DpiY);
}

bool IECopyToClipboard(TIEBitmap* Bitmap, bool OpenAndClose, bool IncludeRaw, bool IncludePNG, int32_t x1,
                       int32_t y1, int32_t x2, int32_t y2, TIEMask* SourceMask, TColor Background, int32_t DpiX,
                       int32_t DpiY) {
  if (!Bitmap || Bitmap->Width() < 2 || Bitmap->Height() < 2) return false;
  if (OpenAndClose && !OpenClipboardRetry(false)) return false;
  TClipboardCloser closer(OpenAndClose);
  if (OpenAndClose) EmptyClipboard();
  const bool masked = SourceMask && !SourceMask->IsEmpty();
  TIEGlobalMemory dib = masked ? IEMaskedBitmapToDIB(Bitmap, SourceMask, Background, DpiX, DpiY)
                               : _CopyBitmaptoDIBEx(Bitmap, x1, y1, x2, y2, DpiX, DpiY);
  if (dib.IsNull() || !SetClipboardData(CF_DIB, dib)) return false;

  TIEBitmap selection;
  TIEBitmap* source = Bitmap;
  if (masked) {
    Bitmap->CopyWithMask1(&selection, SourceMask);
    source = &selection;
  }
  if (IncludeRaw) {
    TMemoryStream raw;
    source->SaveRawToBufferOrStream(nullptr, 0, &raw, false);
    PutStream(IERawClipboardFormat(), raw);
  }
  if (IncludePNG && !source->IsEmpty()) {
    TMemoryStream png;
    std::unique_ptr<TVazuzAdIO> io = TVazuzAdIO::CreateFromBitmap(source);
    io->SaveToStream(&png, 8);
    PutStream(IEPNGClipboardFormat(), png);
  }
  return true;
}

bool IEClipboardBlockFits(const TIEGlobalMemory& Data) {
  return !Data.IsNull() && Data.Size() > 0 && Data.Size() <= uint64_t(IEImageBlockLimit());
}

bool IEPasteFromOpenClipboard(TIEBitmap* Bitmap, uint8_t Sources, bool CheckOnly) {
  const TClipboardFormat raw = IERawClipboardFormat();
  const TClipboardFormat png = FindClipboardFormat(kPNGName);
  const bool hasRaw = (Sources & iepsRaw) && IsClipboardFormatAvailable(raw);
  const bool hasPNG = (Sources & iepsPNG) && png && IsClipboardFormatAvailable(png);
  const bool hasDIB = (Sources & iepsDIB) && IsClipboardFormatAvailable(CF_DIB);
  const bool hasMetafile = (Sources & iepsMetafile) && IsClipboardFormatAvailable(CF_ENHMETAFILE);
  if (CheckOnly) return hasRaw || hasPNG || hasDIB || hasMetafile;
  if (!Bitmap) return false;

  // Each format loads into a bitmap of its own: a block another program
  // left there that does not load leaves the image as it was.
  TIEBitmap loaded;
  bool ok = false;
  if (hasRaw) {
    TIEGlobalMemory data = GetClipboardData(raw);
    // Another program's block: no larger than one image may be, and what
    // its header asks for is bounded as a file's would be.
    TIELoadScope bounded;
    ok = IEClipboardBlockFits(data) &&
         loaded.LoadRawFromBufferOrStream(data.Lock(), int64_t(data.Size()), nullptr) && !loaded.IsEmpty();
  }
  // A broken picture raises or reports failure: either way another format
  // may do.
  const auto loadThroughIO = [&](TClipboardFormat Format, const std::function<bool(TVazuzAdIO&, TStream*)>& Load) {
    TIEGlobalMemory data = GetClipboardData(Format);
    if (!IEClipboardBlockFits(data)) return false;
    TReadOnlyMemoryStream stream(data.Lock(), int64_t(data.Size()));
    TIELoadScope bounded;
    std::unique_ptr<TVazuzAdIO> io = TVazuzAdIO::CreateFromBitmap(&loaded);
    try {
      return Load(*io, &stream) && !loaded.IsEmpty();
    } catch (const std::exception&) {
      return false;
    }
  };
  if (!ok && hasPNG)
    ok = loadThroughIO(png, [](TVazuzAdIO& IO, TStream* S) { return IO.LoadFromStream(S, 8); });
  if (!ok && hasDIB) {
    TIEGlobalMemory data = GetClipboardData(CF_DIB);
    ok = !data.IsNull() && IECopyDIBToBitmap(data, &loaded) != 0 && !loaded.IsEmpty();
  }
  if (!ok && hasMetafile)
    ok = loadThroughIO(CF_ENHMETAFILE, [](TVazuzAdIO& IO, TStream* S) {
      return IO.ImportMetafile(S, -1, -1, true, clWhite, false);
    });

  if (!ok) return false;
  Bitmap->AssignEx(&loaded, false);
  return true;
}

bool IEPasteFromClipboard(TIEBitmap* Bitmap, bool OpenAndClose, bool CheckOnly) {
  if (OpenAndClose && !OpenClipboardRetry(false)) return false;
  TClipboardCloser closer(OpenAndClose);
  return IEPasteFromOpenClipboard(Bitmap, iepsAll, CheckOnly);
}
