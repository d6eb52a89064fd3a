// The clipboard commands of the processing object on Qt's offscreen
// clipboard: what a copy leaves there (the DIB read back by netpbm), cuts of
// the selection and of the image with their undo entries, pastes into the
// selection, at a point and as the whole image, layers through a view that
// has them, and blocks from other programs that do not load.
#include "imaging/container/ie_bitmap.h"
#include "imaging/container/ie_mask.h"
#include "imaging/pixel/clipboard.h"
#include "imaging/processing/exchange/clipboard_exchange.h"
#include "imaging/processing/exchange/dib_import.h"
#include "imaging/processing/tests/fake_view.h"
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A view with the clipboard's extras: resolution, alpha, layers and a PDF
// viewer, each answered from a field and recorded.
class TClipView : public TFakeView {
 public:
  int32_t Dpi = 0;
  bool Alpha = false;
  bool Layers = false;
  bool Pdf = false;
  bool PreventDelete = false;
  // Client pixels at a zoom of 200 %.
  bool ClientArea = false;
  int32_t Blanks = 0, Removed = 0, Appended = 0, PdfCopies = 0;
  std::vector<uint8_t> LayerBytes{1, 2, 3, 4, 5};

  bool ImageDpi(int32_t& DpiX, int32_t& DpiY) override {
    if (Dpi <= 0) return false;
    DpiX = DpiY = Dpi;
    return true;
  }
  bool EnableAlphaChannel() const override { return Alpha; }
  void Blank() override {
    ++Blanks;
    Image.Clear();
  }
  bool HasSelectedLayers() const override { return Layers; }
  bool LayersSaveSelectedToStream(TStream* Stream) override {
    Stream->WriteBuffer(LayerBytes.data(), int64_t(LayerBytes.size()));
    return true;
  }
  bool LayersAppendFromStream(TStream* Stream) override {
    std::vector<uint8_t> got(size_t(Stream->Size()));
    Stream->ReadBuffer(got.data(), int64_t(got.size()));
    if (got != LayerBytes) return false;
    ++Appended;
    Layer = 2;
    return true;
  }
  bool CurrentLayerToBitmap(TIEBitmap* Dest) override {
    Dest->Assign(&Image);
    return true;
  }
  void RemoveSelectedLayers(bool) override { ++Removed; }
  bool PreventLayerDelete() const override { return PreventDelete; }
  bool SelectionInClientArea() const override { return ClientArea; }
  int32_t XScr2Bmp(int32_t X) const override { return X / 2; }
  int32_t YScr2Bmp(int32_t Y) const override { return Y / 2; }
  bool PdfViewerEnabled() const override { return Pdf; }
  bool PdfCopy() override { return ++PdfCopies > 0; }
};

class ClipboardExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    fFormats = IEGetGlobalSettings()->ClipboardCopyFormats();
    IEGetGlobalSettings()->SetClipboardCopyFormats(TIEClipboardCopyFormats{iefVazuzAd, iefPNG});
    if (!OpenClipboard()) GTEST_SKIP() << "no clipboard on this platform";
    EmptyClipboard();
    CloseClipboard();
    proc_test::FillPattern(View.Image, 12, 8, 5);
    Proc.SetAttachedVazuzAd(&View);
    Proc.SetAutoUndo(true);
    Proc.SetUndoLimit(10);
  }
  void TearDown() override { IEGetGlobalSettings()->SetClipboardCopyFormats(fFormats); }

  // Replaces the clipboard's content by one block.
  static void PutOnly(TClipboardFormat Format, const std::vector<uint8_t>& Bytes) {
    ASSERT_TRUE(OpenClipboard());
    EmptyClipboard();
    SetClipboardData(Format, Bytes.data(), Bytes.size());
    CloseClipboard();
  }
  static bool Has(TClipboardFormat Format) { return IsClipboardFormatAvailable(Format); }
  // The clipboard's DIB read back.
  static bool ReadDIB(TIEBitmap& Out) {
    if (!OpenClipboard()) return false;
    TIEGlobalMemory dib = GetClipboardData(CF_DIB);
    CloseClipboard();
    return IECopyDIBToBitmap(dib, &Out) != 0;
  }
  // Caption and operation of the newest undo entry.
  std::pair<String, int32_t> LastUndo() const {
    TIEUndoSource source;
    int32_t op = -1, index = 0;
    String caption;
    Proc.GetUndoInfo(0, source, op, caption, index);
    return {caption, op};
  }
  // A solid image of its own on the clipboard, raw format and DIB.
  static void PutSolid(int32_t W, int32_t H, TColor Color, bool WithAlpha = false) {
    TIEBitmap b(W, H, ie24RGB, double(Color));
    if (WithAlpha) {
      b.AlphaChannel()->Fill(255);
      b.AlphaChannel()->FillRect(0, 0, W / 2 - 1, H - 1, 0);  // left half transparent
    }
    ASSERT_TRUE(IECopyToClipboard(&b, true, true, false, 0, 0, 0, 0, nullptr, clWhite, 96, 96));
  }
  static int32_t CountPixels(TIEBitmap& B, TRGB Color) {
    int32_t n = 0;
    for (int32_t y = 0; y < B.Height(); ++y)
      for (int32_t x = 0; x < B.Width(); ++x) n += B.GetPixels_ie24RGB(x, y) == Color;
    return n;
  }

  TClipView View;
  TVazuzAdProc Proc;

 private:
  TIEClipboardCopyFormats fFormats;
};

TEST_F(ClipboardExchange, TooSmallImagesAreNotCopied) {
  View.Image.Allocate(1, 1, ie24RGB, 0.0, 255);
  EXPECT_FALSE(Proc.CanCopyToClipboard(iecpFullImage));
  EXPECT_FALSE(Proc.CopyToClipboard(iecpFullImage));
  EXPECT_FALSE(Has(CF_DIB));
  EXPECT_FALSE(Proc.CutToClipboard(iecpFullImage));
  EXPECT_EQ(Proc.UndoCount(), 0);
}

TEST_F(ClipboardExchange, WholeImageCopyPutsTheChosenFormats) {
  View.Dpi = 150;
  ASSERT_TRUE(Proc.CopyToClipboard(iecpFullImage));
  EXPECT_TRUE(Has(CF_DIB));
  EXPECT_TRUE(Has(IERawClipboardFormat()));
  EXPECT_TRUE(Has(IEPNGClipboardFormat()));
  ASSERT_TRUE(OpenClipboard());
  TIEGlobalMemory dib = GetClipboardData(CF_DIB);
  CloseClipboard();
  ASSERT_GE(dib.Size(), 40u);
  const uint8_t* p = dib.Lock();
  EXPECT_EQ(uint32_t(p[24] | p[25] << 8 | p[26] << 16), 5905u);  // Trunc(150 x 39.3700787)

  // Only the DIB when the global setting asks for nothing else.
  IEGetGlobalSettings()->SetClipboardCopyFormats(TIEClipboardCopyFormats{});
  ASSERT_TRUE(Proc.CopyToClipboard(iecpFullImage));
  EXPECT_TRUE(Has(CF_DIB));
  EXPECT_FALSE(Has(IERawClipboardFormat()));
  EXPECT_FALSE(Has(IEPNGClipboardFormat()));
  EXPECT_EQ(Proc.UndoCount(), 0);
}

TEST_F(ClipboardExchange, CopiedDIBIsReadByNetpbmAsTheImage) {
  if (!outside_tools::ToolAvailable(QStringLiteral("bmptopnm"))) GTEST_SKIP() << "netpbm is not installed";
  ASSERT_TRUE(Proc.CopyToClipboard(iecpAuto));
  ASSERT_TRUE(OpenClipboard());
  TIEGlobalMemory dib = GetClipboardData(CF_DIB);
  CloseClipboard();
  QByteArray file("BM", 2);
  const uint32_t total = uint32_t(14 + dib.Size());
  const char head[12] = {char(total), char(total >> 8), char(total >> 16), char(total >> 24), 0, 0, 0, 0, 54, 0, 0, 0};
  file.append(head, 12);
  file.append(reinterpret_cast<const char*>(dib.Lock()), qsizetype(dib.Size()));
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("bmptopnm"), {}, file);
  outside_tools::TPnm theirs;
  ASSERT_TRUE(r.Ok() && outside_tools::ParsePnm(r.Out, theirs));
  EXPECT_EQ(theirs.Data, proc_test::ToPnm(View.Image).Data);
}

TEST_F(ClipboardExchange, EllipticSelectionCopiesItsBoundingRectangle) {
  View.Back = clBlue;
  View.Mask.AllocateBits(12, 8, 1, 0, true);
  View.Mask.SetEllipse(5, 4, 8, 6, 1);
  View.Mask.SyncRect();
  View.HasSelection = true;
  const int32_t w = View.Mask.X2() - View.Mask.X1() + 1, h = View.Mask.Y2() - View.Mask.Y1() + 1;
  ASSERT_TRUE(Proc.CopyToClipboard(iecpAuto));
  TIEBitmap dib;
  ASSERT_TRUE(ReadDIB(dib));
  ASSERT_EQ(dib.Width(), w);
  ASSERT_EQ(dib.Height(), h);
  // Corners lie outside the ellipse: the background; the centre: the image.
  EXPECT_EQ(dib.GetPixels_ie24RGB(0, 0), (TRGB{255, 0, 0}));
  EXPECT_EQ(dib.GetPixels_ie24RGB(w - 1, h - 1), (TRGB{255, 0, 0}));
  EXPECT_EQ(dib.GetPixels_ie24RGB(w / 2, h / 2),
            View.Image.GetPixels_ie24RGB(View.Mask.X1() + w / 2, View.Mask.Y1() + h / 2));
  // The raw format holds the same rectangle.
  TIEBitmap raw;
  ASSERT_TRUE(IEPasteFromClipboard(&raw, true, false));
  EXPECT_EQ(raw.Width(), w);
  EXPECT_EQ(raw.Height(), h);
}

TEST_F(ClipboardExchange, AutomaticCutNeedsASelectionOrLayers) {
  EXPECT_FALSE(Proc.CanCutToClipboard(iecpAuto));
  EXPECT_FALSE(Proc.CutToClipboard(iecpAuto));
  EXPECT_EQ(Proc.UndoCount(), 0);
  EXPECT_FALSE(Has(CF_DIB));
  EXPECT_TRUE(Proc.CanCopyToClipboard(iecpAuto));
  EXPECT_TRUE(Proc.CopyToClipboard(iecpAuto));
  TIEBitmap dib;
  ASSERT_TRUE(ReadDIB(dib));
  EXPECT_EQ(dib.Width(), 12);
}

TEST_F(ClipboardExchange, CuttingTheSelection) {
  struct TCase {
    bool CutAlpha, DeleteOnly;
    const char* Caption;
    int32_t Operation;
    uint8_t AlphaAfter;
    bool OnClipboard;
  };
  for (const TCase& c : {TCase{true, false, "Cut Selection", 87, 0, true}, TCase{false, false, "Cut Selection", 87, 255, true},
                         TCase{true, true, "Delete Selection", 131, 0, false}}) {
    SCOPED_TRACE(c.Caption + std::string(c.CutAlpha ? " with alpha" : ""));
    ASSERT_TRUE(OpenClipboard());
    EmptyClipboard();
    CloseClipboard();
    proc_test::FillPattern(View.Image, 12, 8, 5);
    View.Image.AlphaChannel()->Fill(255);
    View.Back = clLime;
    View.Select(2, 2, 5, 4);
    // Without a mask: the selection's rectangle.
    View.Mask.Empty();
    ASSERT_TRUE(Proc.CutToClipboard(iecpAuto, c.CutAlpha, c.DeleteOnly));
    EXPECT_EQ(LastUndo(), std::make_pair(String::fromLatin1(c.Caption), c.Operation));
    EXPECT_EQ(Has(CF_DIB), c.OnClipboard);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        // GetReSel gives the whole image for a selection without a mask.
        ASSERT_EQ(View.Image.GetPixels_ie24RGB(x, y), (TRGB{0, 255, 0})) << x << "," << y;
        ASSERT_EQ(View.Image.GetAlpha(x, y), c.AlphaAfter);
      }
  }
}

TEST_F(ClipboardExchange, CuttingAMaskedSelectionTouchesOnlyItsPixels) {
  View.Image.AlphaChannel()->Fill(255);
  const TRGB outside = View.Image.GetPixels_ie24RGB(0, 0);
  View.Back = clLime;
  View.Select(2, 2, 5, 4);
  ASSERT_TRUE(Proc.CutToClipboard(iecpSelection, true, false));
  EXPECT_EQ(View.Image.GetPixels_ie24RGB(3, 3), (TRGB{0, 255, 0}));
  EXPECT_EQ(View.Image.GetAlpha(3, 3), 0);
  EXPECT_EQ(View.Image.GetPixels_ie24RGB(0, 0), outside);
  EXPECT_EQ(View.Image.GetAlpha(6, 3), 255);
  TIEBitmap dib;
  ASSERT_TRUE(ReadDIB(dib));
  EXPECT_EQ(dib.Width(), 4);
  EXPECT_EQ(dib.Height(), 3);
}

TEST_F(ClipboardExchange, CuttingTheWholeImageBlanksTheView) {
  ASSERT_TRUE(Proc.CutToClipboard(iecpFullImage, false, false));
  EXPECT_EQ(View.Blanks, 1);
  EXPECT_EQ(LastUndo(), std::make_pair(String::fromLatin1("Cut"), 111));
  TIEBitmap back;
  ASSERT_TRUE(IEPasteFromClipboard(&back, true, false));
  EXPECT_EQ(back.Width(), 12);
}

TEST_F(ClipboardExchange, PasteIntoSelectionFitsTheSource) {
  struct TCase {
    const char* Name;
    int32_t SrcW, SrcH;
    bool Keep, Stretch;
    int32_t PastedW, PastedH;
    int32_t Operation;
  };
  for (const TCase& c : {TCase{"Reduced", 200, 100, true, false, 100, 50, 88},
                         TCase{"Enlarged", 50, 25, true, true, 100, 50, 89},
                         TCase{"NotEnlarged", 50, 25, true, false, 50, 25, 88},
                         TCase{"Filled", 200, 100, false, false, 100, 100, 89}}) {
    SCOPED_TRACE(c.Name);
    View.Image.Allocate(120, 120, ie24RGB, 0.0, 255);
    View.Select(10, 10, 109, 109);
    PutSolid(c.SrcW, c.SrcH, clRed);
    ASSERT_TRUE(Proc.PasteFromClipboard(iecpSelection, false, c.Keep, c.Stretch));
    EXPECT_EQ(LastUndo(), std::make_pair(QStringLiteral("Paste"), c.Operation));
    EXPECT_EQ(CountPixels(View.Image, TRGB{0, 0, 255}), c.PastedW * c.PastedH);
    // At the selection's top-left corner.
    EXPECT_EQ(View.Image.GetPixels_ie24RGB(10, 10), (TRGB{0, 0, 255}));
    EXPECT_EQ(View.Image.GetPixels_ie24RGB(10 + c.PastedW - 1, 10 + c.PastedH - 1), (TRGB{0, 0, 255}));
  }
}

TEST_F(ClipboardExchange, PointPasteBlendsTransparentPixelsAway) {
  View.Image.Allocate(20, 10, ie24RGB, double(clBlack), 255);
  PutSolid(8, 4, clWhite, true);
  ASSERT_TRUE(Proc.PointPasteFromClip(3, 2, true));
  EXPECT_EQ(LastUndo(), std::make_pair(QStringLiteral("Paste"), 73));
  // The right, opaque half arrived; the transparent left half kept the image.
  EXPECT_EQ(CountPixels(View.Image, TRGB{255, 255, 255}), 4 * 4);
  EXPECT_EQ(View.Image.GetPixels_ie24RGB(3, 2), (TRGB{0, 0, 0}));
  EXPECT_EQ(View.Image.GetPixels_ie24RGB(10, 5), (TRGB{255, 255, 255}));

  // Without merging the alpha, the whole rectangle; partly outside the image.
  View.Image.Allocate(20, 10, ie24RGB, double(clBlack), 255);
  ASSERT_TRUE(Proc.PointPasteFromClip(16, 8, false));
  EXPECT_EQ(CountPixels(View.Image, TRGB{255, 255, 255}), 4 * 2);
}

TEST_F(ClipboardExchange, PointPasteTurnsClientPixelsIntoBitmapPixels) {
  View.Image.Allocate(20, 10, ie24RGB, double(clBlack), 255);
  View.ClientArea = true;
  PutSolid(2, 2, clWhite);
  ASSERT_TRUE(Proc.PointPasteFromClip(10, 6, true));
  EXPECT_EQ(View.Image.GetPixels_ie24RGB(5, 3), (TRGB{255, 255, 255}));
  EXPECT_EQ(View.Image.GetPixels_ie24RGB(6, 4), (TRGB{255, 255, 255}));
  EXPECT_EQ(CountPixels(View.Image, TRGB{255, 255, 255}), 4);
}

TEST_F(ClipboardExchange, WholeImagePasteTakesTheRichestFormat) {
  // PNG only: what another program may offer.
  TIEBitmap png(6, 3, ie24RGB, double(clRed));
  ASSERT_TRUE(IECopyToClipboard(&png, true, false, true, 0, 0, 0, 0, nullptr, clWhite, 96, 96));
  ASSERT_TRUE(OpenClipboard());
  TIEGlobalMemory pngBytes = GetClipboardData(IEPNGClipboardFormat());
  CloseClipboard();
  PutOnly(IEPNGClipboardFormat(), std::vector<uint8_t>(pngBytes.Lock(), pngBytes.Lock() + pngBytes.Size()));
  EXPECT_TRUE(Proc.CanPasteFromClipboard(iecpFullImage, true));
  ASSERT_TRUE(Proc.PasteFromClipboard(iecpAuto));
  EXPECT_EQ(LastUndo(), std::make_pair(QStringLiteral("Paste"), 71));
  EXPECT_EQ(View.Image.Width(), 6);
  EXPECT_EQ(View.Image.GetPixels_ie24RGB(5, 2), (TRGB{0, 0, 255}));
}

TEST_F(ClipboardExchange, BlocksThatDoNotLoadChangeNothing) {
  const TRGB before = View.Image.GetPixels_ie24RGB(4, 4);
  struct TCase {
    const char* Name;
    TClipboardFormat Format;
    std::vector<uint8_t> Bytes;
  };
  std::vector<uint8_t> hugeDIB(40, 0);
  hugeDIB[0] = 40;
  hugeDIB[4] = hugeDIB[5] = hugeDIB[6] = 0xFF;  // width 16 M, no rows
  hugeDIB[8] = 1;
  hugeDIB[12] = 1;
  hugeDIB[14] = 24;
  for (const TCase& c : {TCase{"TruncatedDIB", CF_DIB, hugeDIB}, TCase{"NotAPNG", IEPNGClipboardFormat(), {1, 2, 3}},
                         TCase{"NotRaw", IERawClipboardFormat(), {9, 9, 9, 9}}}) {
    SCOPED_TRACE(c.Name);
    PutOnly(c.Format, c.Bytes);
    EXPECT_FALSE(Proc.PasteFromClipboard(iecpFullImage));
    EXPECT_FALSE(Proc.PointPasteFromClip(0, 0, true));
    View.Select(1, 1, 5, 5);
    EXPECT_FALSE(Proc.PasteFromClipboard(iecpSelection));
    View.Deselect();
    EXPECT_EQ(Proc.UndoCount(), 0);
    EXPECT_EQ(View.Image.Width(), 12);
    EXPECT_EQ(View.Image.GetPixels_ie24RGB(4, 4), before);
  }
  PutOnly(CF_UNICODETEXT, {'a', 0, 0, 0});
  EXPECT_FALSE(Proc.CanPasteFromClipboard(iecpAuto, true));
  EXPECT_FALSE(Proc.IsClipboardAvailable());
}

TEST_F(ClipboardExchange, BlocksLargerThanAnImageMayBeAreRefusedUnread) {
  TIEBitmap picture(40, 40, ie24RGB, double(clRed));
  TMemoryStream raw;
  picture.SaveRawToBufferOrStream(nullptr, 0, &raw, false);
  const std::vector<uint8_t> rawBytes(raw.Memory(), raw.Memory() + raw.Size());
  struct TCase {
    const char* Name;
    int64_t Limit;
    bool Taken;
  };
  for (const TCase& c : {TCase{"under the limit", 0, true}, TCase{"over the limit", int64_t(rawBytes.size()) - 1, false}}) {
    SCOPED_TRACE(c.Name);
    IESetImageBlockLimit(c.Limit);
    PutOnly(IERawClipboardFormat(), rawBytes);
    EXPECT_EQ(Proc.PasteFromClipboard(iecpFullImage), c.Taken);
    EXPECT_EQ(View.Image.Width(), c.Taken ? 40 : 12);
    proc_test::FillPattern(View.Image, 12, 8, 5);
    PutOnly(IELayerClipboardFormat(), View.LayerBytes);
    IESetImageBlockLimit(c.Taken ? 0 : int64_t(View.LayerBytes.size()) - 1);
    View.Appended = 0;
    EXPECT_EQ(Proc.PasteFromClipboard(iecpLayer), c.Taken);
    EXPECT_EQ(View.Appended, c.Taken ? 1 : 0);
  }
  IESetImageBlockLimit(0);
}

TEST_F(ClipboardExchange, LayersTravelInTheirOwnFormatBesideThePicture) {
  IEGetGlobalSettings()->SetClipboardCopyFormats(TIEClipboardCopyFormats{});
  View.Layers = true;
  ASSERT_TRUE(Proc.CanCopyToClipboard(iecpAuto));
  ASSERT_TRUE(Proc.CutToClipboard(iecpAuto, false, false));
  EXPECT_EQ(View.Removed, 1);
  EXPECT_TRUE(Has(IELayerClipboardFormat()));
  EXPECT_TRUE(Has(IERawClipboardFormat()));  // always with layers
  EXPECT_TRUE(Has(CF_DIB));
  EXPECT_FALSE(Has(IEPNGClipboardFormat()));

  // Layers the view keeps from deletion are copied, not removed.
  View.PreventDelete = true;
  ASSERT_TRUE(Proc.CutToClipboard(iecpLayer, false, false));
  EXPECT_EQ(View.Removed, 1);
  View.PreventDelete = false;

  View.Layers = false;
  EXPECT_TRUE(Proc.CanPasteFromClipboard(iecpLayer, false));
  ASSERT_TRUE(Proc.PasteFromClipboard(iecpAuto));
  EXPECT_EQ(View.Appended, 1);
  ASSERT_FALSE(View.Changes.empty());
  EXPECT_EQ(View.Changes.back(), 3);
}

TEST_F(ClipboardExchange, APdfViewerAnswersTheAutomaticRequests) {
  View.Pdf = true;
  EXPECT_TRUE(Proc.CopyToClipboard(iecpAuto));
  EXPECT_EQ(View.PdfCopies, 1);
  EXPECT_FALSE(Has(CF_DIB));
  EXPECT_TRUE(Proc.CopyToClipboard(iecpFullImage));
  EXPECT_TRUE(Has(CF_DIB));
}

}  // namespace
