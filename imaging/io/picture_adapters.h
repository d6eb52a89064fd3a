// Picture adapters: TGraphic classes that hold a TIEBitmap and read and
// write it through the I/O component, so that every control showing a
// TPicture can load and save the library's formats. One class per format
// only fixes the file type; IERegisterPictureAdapters registers them with
// TPicture by extension, once per process.
//
// Unlike the platform's own classes, which report nothing when the I/O
// component fails, loading and saving raise EInvalidGraphic with the
// component's reason: a picture must not look loaded when it is not, and a
// failed save must not replace a file with what little was written.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "platform/graphics/graphic.h"

#include <memory>

class TIEGraphicBase : public TGraphic {
 public:
  // File type 0: loading tells the format from the data.
  TIEGraphicBase();
  // Frees the I/O component, then the image.
  ~TIEGraphicBase() override;

  TVazuzAdIO* IO() const { return fio.get(); }
  TIEBitmap* IEBitmap() const { return bmp.get(); }
  TIOFileType FileType() const { return fFiletype; }
  TResampleFilter ResampleFilter() const { return fResampleFilter; }
  void SetResampleFilter(TResampleFilter Value) { fResampleFilter = Value; }

  // Another adapter: its image without parameters. A TBitmap: itself made
  // 24-bit first unless it is 1- or 24-bit (the source changes), then copied.
  void Assign(const TGraphic* Source) override;
  // Into another adapter, or a TBitmap.
  void AssignTo(TGraphic* Dest) const override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool Empty() const override { return false; }
  int32_t Width() const override { return bmp->Width(); }
  int32_t Height() const override { return bmp->Height(); }
  void SetWidth(int32_t Value) override { bmp->SetWidth(Value); }
  void SetHeight(int32_t Value) override { bmp->SetHeight(Value); }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  // The form-file form: a 32-bit byte count, then the saved image.
  void ReadData(TStream* Stream) override;
  void WriteData(TStream* Stream) override;
  // CF_DIB (8) only; other formats are ignored.
  void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) override;
  // The whole image as a packed DIB at 200 dots per inch, format CF_DIB.
  void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) override;
  TGraphicClass ClassType() const override { return &CreateGraphicOf<TIEGraphicBase>; }

 protected:
  explicit TIEGraphicBase(TIOFileType FileType);

 private:
  std::unique_ptr<TIEBitmap> bmp;
  std::unique_ptr<TVazuzAdIO> fio;
  TIOFileType fFiletype = 0;
  TResampleFilter fResampleFilter = rfNone;
};

// One class per format; each only fixes the file type.
template <TIOFileType Type>
class TIEFormatGraphic : public TIEGraphicBase {
 public:
  TIEFormatGraphic() : TIEGraphicBase(Type) {}
  TGraphicClass ClassType() const override { return &CreateGraphicOf<TIEFormatGraphic>; }
};

using TIETIFFImage = TIEFormatGraphic<1>;
using TIEGIFImage = TIEFormatGraphic<2>;
using TIEJpegImage = TIEFormatGraphic<3>;
using TIEPCXImage = TIEFormatGraphic<4>;
using TIEBMPImage = TIEFormatGraphic<5>;
using TIEICOImage = TIEFormatGraphic<6>;
using TIEPNGImage = TIEFormatGraphic<8>;
using TIETGAImage = TIEFormatGraphic<11>;
using TIEPXMImage = TIEFormatGraphic<12>;
using TIEJP2Image = TIEFormatGraphic<13>;
using TIEJ2KImage = TIEFormatGraphic<14>;
using TIEPDFImage = TIEFormatGraphic<18>;
using TIEPSDImage = TIEFormatGraphic<24>;
using TIENativeImage = TIEFormatGraphic<26>;

// Registers the adapters with TPicture by extension; runs once per process
// (later calls do nothing). "PDF" only when the PDF library is available.
void IERegisterPictureAdapters();
