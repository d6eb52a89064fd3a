// The picture adapters and their registration.
#include "imaging/io/picture_adapters.h"

#include "imaging/pixel/image_memory.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr uint16_t kCF_DIB = 8;
// 200 dots per inch in the DIB header's pixels per metre.
constexpr int32_t kClipboardPelsPerMeter = 7874;

void PutInt32(uint8_t* At, int32_t Value) {
  for (int i = 0; i < 4; ++i) At[i] = uint8_t(uint32_t(Value) >> (8 * i));
}

}  // namespace

TIEGraphicBase::TIEGraphicBase() : TIEGraphicBase(0) {}

TIEGraphicBase::TIEGraphicBase(TIOFileType FileType)
    : bmp(std::make_unique<TIEBitmap>()), fio(TVazuzAdIO::CreateFromBitmap(bmp.get())), fFiletype(FileType) {}

TIEGraphicBase::~TIEGraphicBase() {
  fio.reset();
  bmp.reset();
}

void TIEGraphicBase::Draw(TCanvas* ACanvas, const TRect& Rect) {
  bmp->RenderToCanvas(ACanvas, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, fResampleFilter,
                      1.0, TColor(0x00FFFFFF), false);
}

void TIEGraphicBase::LoadFromStream(TStream* Stream) {
  if (!fio) return;
  fio->LoadFromStream(Stream, fFiletype);
  if (fio->Aborting())
    throw EInvalidGraphic(fio->LastError().isEmpty() ? QStringLiteral("The picture could not be read")
                                                     : fio->LastError());
  Changed();
}

void TIEGraphicBase::SaveToStream(TStream* Stream) {
  if (!fio) return;
  fio->SaveToStream(Stream, fFiletype);
  if (fio->Aborting())
    throw EInvalidGraphic(fio->LastError().isEmpty() ? QStringLiteral("The picture could not be written")
                                                     : fio->LastError());
}

void TIEGraphicBase::WriteData(TStream* Stream) {
  TMemoryStream saved;
  SaveToStream(&saved);
  const auto size = int32_t(saved.Size());
  Stream->WriteBuffer(&size, 4);
  saved.SetPosition(0);
  Stream->CopyFrom(&saved, saved.Size());
}

void TIEGraphicBase::ReadData(TStream* Stream) {
  int32_t size = 0;
  if (Stream->Read(&size, 4) <= 0 || size <= 0) return;
  // The picture is read from its own bytes only: a wrong count must not let
  // the loader run into what follows it in the form stream.
  const int64_t count = std::min<int64_t>(size, Stream->Size() - Stream->Position());
  TMemoryStream data;
  if (count > 0) data.CopyFrom(Stream, count);
  data.SetPosition(0);
  LoadFromStream(&data);
}

void TIEGraphicBase::Assign(const TGraphic* Source) {
  if (const auto* other = dynamic_cast<const TIEGraphicBase*>(Source)) {
    bmp->AssignEx(other->bmp.get(), false);
    Changed();
    return;
  }
  if (const auto* source = dynamic_cast<const TBitmap*>(Source)) {
    // Only 1- and 24-bit platform bitmaps are copied as they are: any other
    // source is itself turned to 24 bits first, and stays so for its owner.
    auto* bitmap = const_cast<TBitmap*>(source);
    if (bitmap->PixelFormat() != pf24bit && bitmap->PixelFormat() != pf1bit) bitmap->SetPixelFormat(pf24bit);
    bmp->AssignEx(bitmap, false);
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TIEGraphicBase::AssignTo(TGraphic* Dest) const {
  if (auto* other = dynamic_cast<TIEGraphicBase*>(Dest)) {
    other->bmp->AssignEx(bmp.get(), false);
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
    bmp->CopyToTBitmap(bitmap, false);
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TIEGraphicBase::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) {
  if (AFormat != kCF_DIB) return;
  bmp->CopyFromDIB(TIEGlobalMemory::FromBytes(AData.data(), AData.size()));
  Changed();
}

void TIEGraphicBase::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  TIEGlobalMemory dib = bmp->CreateDIB();
  AData.assign(dib.Lock(), dib.Lock() + dib.Size());
  if (AData.size() >= 32) {
    PutInt32(AData.data() + 24, kClipboardPelsPerMeter);
    PutInt32(AData.data() + 28, kClipboardPelsPerMeter);
  }
  AFormat = kCF_DIB;
}

void IERegisterPictureAdapters() {
  static std::atomic<int> registered{0};
  if (registered.fetch_add(1) != 0) return;
  struct TRegistration {
    const char* Extensions;
    const char* Description;
    TGraphicClass Class;
  };
  const TRegistration table[] = {
      {"TIF;TIFF;FAX;G3N;G3F", "TIFF Image", &CreateGraphicOf<TIETIFFImage>},
      {"GIF", "GIF Image", &CreateGraphicOf<TIEGIFImage>},
      {"JPG;JPEG;JPE", "JPEG Image", &CreateGraphicOf<TIEJpegImage>},
      {"PCX", "PaintBrush", &CreateGraphicOf<TIEPCXImage>},
      {"DIB;RLE", "Windows Bitmap", &CreateGraphicOf<TIEBMPImage>},
      {"PNG", "Portable Network Graphics", &CreateGraphicOf<TIEPNGImage>},
      {"TGA;TARGA;VDA;ICB;VST;PIX", "Targa Image", &CreateGraphicOf<TIETGAImage>},
      {"PXM;PPM;PGM;PBM", "Portable Pixmap, Greymap, Bitmap", &CreateGraphicOf<TIEPXMImage>},
      {"JP2", "JPEG2000", &CreateGraphicOf<TIEJP2Image>},
      {"J2K;JPC;J2C", "JPEG2000 Code Stream", &CreateGraphicOf<TIEJ2KImage>},
      {"PSD", "Adobe PSD", &CreateGraphicOf<TIEPSDImage>},
      {"IEN", "VazuzAd Image", &CreateGraphicOf<TIENativeImage>},
  };
  for (const TRegistration& r : table)
    for (const String& x : String::fromLatin1(r.Extensions).split(QLatin1Char(';')))
      TPicture::RegisterFileFormat(x, String::fromLatin1(r.Description), r.Class);
  if (IEGetGlobalSettings()->PlugInAvailable({iepiPDFium}, false))
    TPicture::RegisterFileFormat(QStringLiteral("PDF"), QStringLiteral("PDF Document"),
                                 &CreateGraphicOf<TIEPDFImage>);
}
