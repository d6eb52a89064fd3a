// Transition frames of the multi-frame container, drawn by the library's
// own effects: where each frame lies in the transition, cross dissolves and
// pan-zooms between real pictures judged by numpy, pictures of two sizes
// fitted onto one frame, and the refusals.
#include "imaging/container/transition_effects.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<TIEBitmap> Solid(int32_t W, int32_t H, uint8_t Value) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  b->Fill(double(Value | Value << 8 | Value << 16));
  return b;
}

// A picture whose every pixel differs from its neighbours in each channel:
// two gradients and a seeded noise.
std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, uint32_t Seed) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  uint32_t n = Seed;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      n = n * 1664525u + 1013904223u;
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(n >> 24), uint8_t(x * 255 / std::max(1, W - 1)),
                                      uint8_t((y * 255 / std::max(1, H - 1) + Seed) & 0xFF)});
    }
  return b;
}

// A smooth picture (no noise), so that two resamplers agree within a level
// or two.
std::unique_ptr<TIEBitmap> Smooth(int32_t W, int32_t H) {
  auto b = std::make_unique<TIEBitmap>(W, H, ie24RGB);
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 3), uint8_t(y * 4), uint8_t((x + y) * 2)});
  return b;
}

// Rows top first, red, green, blue.
QByteArray RgbBytes(TIEBitmap& B) {
  QByteArray out;
  out.reserve(qsizetype(B.Width()) * B.Height() * 3);
  for (int32_t y = 0; y < B.Height(); ++y)
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TRGB c = B.GetPixels_ie24RGB(x, y);
      out.append(char(c.r)).append(char(c.g)).append(char(c.b));
    }
  return out;
}

QByteArray FrameBytes(TIEMultiBitmap& MB, int32_t Index) {
  TIEBitmap frame;
  MB.CopyToIEBitmap(Index, &frame);
  EXPECT_EQ(frame.PixelFormat(), ie24RGB);
  return RgbBytes(frame);
}

// The largest difference of any sample between each of our frames and what
// numpy makes of the pictures by Script (which sets `want`, a list of
// arrays, from `a`, `b`, `args`); empty when numpy fails.
std::vector<int> NumpyDifferences(const QString& Script, const QByteArray& A, int32_t AW, int32_t AH,
                                  const QByteArray& B, int32_t BW, int32_t BH, const std::vector<QByteArray>& Ours,
                                  int32_t OW, int32_t OH, const QStringList& Args) {
  const QString python = outside_tools::NumpyPython();
  if (python.isEmpty()) return {};
  const QString prelude = QStringLiteral(
      "import sys, json, numpy as np\n"
      "aw, ah, bw, bh, ow, oh, n = (int(v) for v in sys.argv[1:8])\n"
      "args = sys.argv[8:]\n"
      "d = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8)\n"
      "a = d[:aw*ah*3].reshape(ah, aw, 3).astype(np.float64); d = d[aw*ah*3:]\n"
      "b = d[:bw*bh*3].reshape(bh, bw, 3).astype(np.float64); d = d[bw*bh*3:]\n"
      "ours = d.reshape(n, oh, ow, 3).astype(np.int64)\n");
  const QString finish = QStringLiteral(
      "print(json.dumps([int(np.abs(ours[i] - np.asarray(want[i]).astype(np.int64)).max()) for i in range(n)]))\n");
  QByteArray in = A + B;
  for (const QByteArray& f : Ours) in += f;
  QStringList argv = {QStringLiteral("-c"), prelude + Script + finish};
  for (int32_t v : {AW, AH, BW, BH, OW, OH, int32_t(Ours.size())}) argv << QString::number(v);
  argv << Args;
  const auto r = outside_tools::RunTool(python, argv, in);
  if (!r.Ok()) {
    ADD_FAILURE() << r.Err.toStdString();
    return {};
  }
  std::vector<int> out;
  for (const QJsonValue& v : QJsonDocument::fromJson(r.Out).array()) out.push_back(v.toInt());
  return out;
}

// Each inserted frame's grey level tells its progress: the pictures are
// solid, so a cross dissolve from level S to level E shows S + (E - S) p.
TEST(TransitionFrames, ProgressesDependOnWhereTheFramesGo) {
  struct Case {
    int32_t Idx, Frames;
    std::vector<int> Levels;  // of the inserted frames, in order
  };
  // Frames 40 and 240; black before the first and after the last.
  const Case cases[] = {
      {1, 4, {80, 120, 160, 200}},  // 20, 40, 60, 80 percent
      {0, 4, {0, 10, 20, 30}},      // 0, 25, 50, 75 percent from black
      {2, 4, {180, 120, 60, 0}},    // 25, 50, 75, 100 percent to black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Idx);
    TIEMultiBitmap mb;
    auto a = Solid(8, 6, 40), b = Solid(8, 6, 240);
    mb.AppendImage(a.get());
    mb.AppendImage(b.get());
    mb.InsertTransitionFrames(c.Idx, c.Frames, iettCrossDissolve);
    ASSERT_EQ(mb.Count(), 2 + c.Frames);
    for (int32_t j = 0; j < c.Frames; ++j) {
      TIEBitmap frame;
      mb.CopyToIEBitmap(c.Idx + j, &frame);
      ASSERT_EQ(frame.Width(), 8);
      EXPECT_EQ(int(frame.GetPixels_ie24RGB(3, 2).g), c.Levels[size_t(j)]) << "frame " << j;
    }
    // The new frames come before the frame that was at Idx.
    if (c.Idx < 2) {
      TIEBitmap after;
      mb.CopyToIEBitmap(c.Idx + c.Frames, &after);
      EXPECT_EQ(int(after.GetPixels_ie24RGB(0, 0).g), c.Idx == 0 ? 40 : 240);
    }
  }
}

TEST(TransitionFrames, CrossDissolveBetweenPicturesMatchesNumpy) {
  if (outside_tools::NumpyPython().isEmpty()) GTEST_SKIP() << "python3 with numpy is not installed";
  constexpr int32_t kW = 37, kH = 23;
  auto a = Picture(kW, kH, 7), b = Picture(kW, kH, 91);
  TIEMultiBitmap mb;
  mb.AppendImage(a.get());
  mb.AppendImage(b.get());
  mb.InsertTransitionFrames(1, 3, iettCrossDissolve);
  ASSERT_EQ(mb.Count(), 5);
  std::vector<QByteArray> ours;
  for (int32_t i = 1; i <= 3; ++i) ours.push_back(FrameBytes(mb, i));
  const QString script = QStringLiteral(
      "want = [np.rint(a + (b - a) * p / 100.0) for p in (25, 50, 75)]\n");
  const std::vector<int> diff = NumpyDifferences(script, RgbBytes(*a), kW, kH, RgbBytes(*b), kW, kH, ours, kW, kH, {});
  EXPECT_EQ(diff, (std::vector<int>{0, 0, 0}));
  // The pictures themselves are untouched.
  EXPECT_EQ(FrameBytes(mb, 0), RgbBytes(*a));
  EXPECT_EQ(FrameBytes(mb, 4), RgbBytes(*b));
}

// A narrower end picture is centred on the background: its bars dissolve
// from the start picture to the background colour.
TEST(TransitionFrames, PicturesOfTwoSizesShareOneFrame) {
  TIEMultiBitmap mb;
  auto a = Solid(40, 30, 200), b = Solid(20, 30, 100);
  mb.AppendImage(a.get());
  mb.AppendImage(b.get());
  mb.InsertTransitionFrames(1, 1, iettCrossDissolve, -1, -1, TColor(0x000000), rfFastLinear, nullptr);
  TIEBitmap middle;
  mb.CopyToIEBitmap(1, &middle);
  ASSERT_EQ(middle.Width(), 40);
  ASSERT_EQ(middle.Height(), 30);
  EXPECT_EQ(int(middle.GetPixels_ie24RGB(2, 15).r), 100);   // (200 + 0) / 2 in the bar
  EXPECT_EQ(int(middle.GetPixels_ie24RGB(20, 15).r), 150);  // (200 + 100) / 2 over the picture
  EXPECT_EQ(int(middle.GetPixels_ie24RGB(37, 15).r), 100);
}

TEST(TransitionFrames, NoneShowsTheEndPictureThroughout) {
  TIEMultiBitmap mb;
  auto a = Picture(12, 9, 3), b = Picture(12, 9, 4);
  mb.AppendImage(a.get());
  mb.AppendImage(b.get());
  mb.InsertTransitionFrames(1, 3, iettNone);
  ASSERT_EQ(mb.Count(), 5);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(FrameBytes(mb, i), RgbBytes(*b)) << i;
}

// A pan-zoom moves a frame-sized view over the picture before Idx: crops
// at the moving rectangle, from exactly the start to exactly the end one.
TEST(TransitionFrames, PanZoomCropsMatchNumpy) {
  if (outside_tools::NumpyPython().isEmpty()) GTEST_SKIP() << "python3 with numpy is not installed";
  auto picture = Picture(64, 48, 11), other = Picture(10, 10, 12);
  TIEMultiBitmap mb;
  mb.AppendImage(picture.get());
  mb.AppendImage(other.get());
  // 30 x 20 views from (0, 0) to (20, 16): whole pixels at every quarter.
  mb.InsertTransitionFrames(1, 5, iettPanZoom, TRect(0, 0, 30, 20), TRect(20, 16, 50, 36), true, 30, 20, false,
                            clBlack, rfFastLinear, nullptr);
  ASSERT_EQ(mb.Count(), 7);
  std::vector<QByteArray> ours;
  for (int32_t i = 1; i <= 5; ++i) ours.push_back(FrameBytes(mb, i));
  const QString script = QStringLiteral(
      "want = [a[4*k:4*k+20, 5*k:5*k+30] for k in range(5)]\n");
  const std::vector<int> diff =
      NumpyDifferences(script, RgbBytes(*picture), 64, 48, QByteArray(), 0, 0, ours, 30, 20, {});
  EXPECT_EQ(diff, (std::vector<int>{0, 0, 0, 0, 0}));
}

// Zooming in from the whole picture: the middle frame is the view half way
// between, resized to the frame; PIL's bilinear resize is the judge.
TEST(TransitionFrames, PanZoomScalesTheViewOntoTheFrame) {
  if (outside_tools::NumpyPython().isEmpty()) GTEST_SKIP() << "python3 with numpy is not installed";
  auto picture = Smooth(60, 40);
  TIEMultiBitmap mb;
  mb.AppendImage(picture.get());
  mb.InsertTransitionFrames(1, 3, iettPanZoom, TRect(0, 0, 60, 40), TRect(20, 12, 40, 28), false, 60, 40, false,
                            clBlack, rfBilinear, nullptr);
  ASSERT_EQ(mb.Count(), 4);
  std::vector<QByteArray> ours;
  for (int32_t i = 1; i <= 3; ++i) ours.push_back(FrameBytes(mb, i));
  const QString script = QStringLiteral(
      "from PIL import Image\n"
      "img = Image.fromarray(a.astype(np.uint8))\n"
      "boxes = [(0, 0, 60, 40), (10, 6, 50, 34), (20, 12, 40, 28)]\n"
      "want = [np.asarray(img.crop(bx).resize((60, 40), Image.BILINEAR)) for bx in boxes]\n");
  const std::vector<int> diff =
      NumpyDifferences(script, RgbBytes(*picture), 60, 40, QByteArray(), 0, 0, ours, 60, 40, {});
  ASSERT_EQ(diff.size(), 3u);
  EXPECT_EQ(diff[0], 0);   // the whole picture at its own size
  EXPECT_LE(diff[1], 3);   // resamplers differ at the edges by a level or two
  EXPECT_LE(diff[2], 3);
}

TEST(TransitionFrames, TimingShapesTheProgress) {
  struct Case {
    int32_t Timing;
    int Level;  // at 50 percent from 0 to 200
  };
  // Linear: half way; exponential: (10^0.5 - 1) / 9; logarithmic: log10(5.5).
  for (const Case c : {Case{iettLinear, 100}, Case{iettExponential, 48}, Case{iettLogarithmic, 148}}) {
    TIEMultiBitmap mb;
    auto a = Solid(4, 4, 0), b = Solid(4, 4, 200);
    mb.AppendImage(a.get());
    mb.AppendImage(b.get());
    mb.InsertTransitionFrames(1, 1, iettCrossDissolve, TRect(0, 0, 0, 0), TRect(0, 0, 0, 0), true, -1, -1, false,
                              clBlack, rfFastLinear, 96, c.Timing);
    TIEBitmap frame;
    mb.CopyToIEBitmap(1, &frame);
    EXPECT_EQ(int(frame.GetPixels_ie24RGB(1, 1).b), c.Level) << c.Timing;
  }
}

TEST(TransitionFrames, RefusalsLeaveTheFramesAsTheyWere) {
  TIEMultiBitmap mb;
  auto a = Solid(8, 5, 1), b = Solid(8, 5, 2);
  mb.AppendImage(a.get());
  mb.AppendImage(b.get());
  struct Case {
    int32_t Idx, Effect;
    const char* Message;
  };
  const Case cases[] = {
      {5, iettCrossDissolve, "Index out of bounds (5)"},
      {-1, iettCrossDissolve, "Index out of bounds (-1)"},
      {0, iettPanZoom, "Invalid index for iettPanZoom"},
      {1, 7, "Transition style 7 is not available"},
      {1, 251, "Transition style 251 is not available"},
  };
  for (const Case& c : cases) {
    try {
      mb.InsertTransitionFrames(c.Idx, 2, c.Effect);
      ADD_FAILURE() << "no exception for " << c.Message;
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
    }
    EXPECT_EQ(mb.Count(), 2) << c.Message;
  }
  // No frames asked for: nothing to do, whatever the style.
  mb.InsertTransitionFrames(1, 0, 7);
  EXPECT_EQ(mb.Count(), 2);
}

}  // namespace
