// Hidden data in the lowest bits of the samples: round trips, the bit
// layout and the one-level sample changes, the header's validity tests
// against hostile counts, the first-row length query, the space, clearing,
// format conversion and undo entries.
#include "imaging/processing/tests/processing_test_support.h"
#include "imaging/processing/engine/vazuzad_proc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using proc_test::AllBytes;
using proc_test::FillPattern;

std::unique_ptr<TVazuzAdProc> On(TIEBitmap& b) { return TVazuzAdProc::CreateFromBitmap(&b); }

// Hides Block bit by bit exactly as the format lays it out, written here
// independently of the code under test (low bit of sample 8k+b = bit b of
// byte k, samples in row order, 3 bytes per pixel).
void Plant(TIEBitmap& b, const std::vector<uint8_t>& Block) {
  const int32_t w = b.Width();
  for (size_t s = 0; s < Block.size() * 8; ++s) {
    const int32_t y = int32_t(s / (size_t(w) * 3));
    auto* row = static_cast<uint8_t*>(b.Scanline(y));
    uint8_t& v = row[s % (size_t(w) * 3)];
    v = uint8_t((v & ~1) | ((Block[s / 8] >> (s % 8)) & 1));
  }
}

std::vector<uint8_t> Header(int32_t Count, uint8_t Mark = 0) {
  std::vector<uint8_t> h(8, Mark);
  for (int k = 0; k < 4; ++k) h[size_t(4 + k)] = uint8_t(uint32_t(Count) >> (8 * k));
  return h;
}

TEST(HiddenData, TextRoundTripsAndSpace) {
  struct {
    int32_t w, h;
    std::string Text;
    int32_t Space;
  } cases[] = {
      {100, 100, "abc", 3742},
      {22, 3, "", 16},                            // a row of 66 samples holds the header
      {64, 64, std::string(1528, '\x5a'), 1528},  // exactly full
      {30, 30, std::string("a\0b\xff", 4), 329},  // any bytes
  };
  for (const auto& c : cases) {
    TIEBitmap b;
    FillPattern(b, c.w, c.h, 9);
    auto p = On(b);
    EXPECT_EQ(p->GetHiddenDataSpace(), c.Space) << c.w;
    EXPECT_EQ(p->WriteHiddenText(c.Text), int32_t(c.Text.size()));
    EXPECT_EQ(p->ReadHiddenText(), c.Text) << c.w;
  }
}

TEST(HiddenData, BitLayoutAndOneLevelChanges) {
  // Samples alternating 255 and 1 (both odd) must carry zeros: 255 becomes
  // 254, 1 becomes 2. Even samples that must carry a 1 go up by one.
  TIEBitmap b(30, 4, ie24RGB, 0.0);
  for (int32_t y = 0; y < 4; ++y) {
    auto* row = static_cast<uint8_t*>(b.Scanline(y));
    for (int32_t i = 0; i < 90; ++i) row[i] = (i % 2) ? 1 : 255;
  }
  auto p = On(b);
  p->WriteHiddenText("A");  // 0x41
  const std::vector<uint8_t> s = AllBytes(b);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(s[size_t(i)], (i % 2) ? 2 : 254) << "header sample " << i;
  // The count 1: sample 32 odd (255 stays), 33..63 even.
  EXPECT_EQ(s[32], 255);
  EXPECT_EQ(s[33], 2);
  // 'A' = 0100 0001: bits 0 and 6 set.
  const uint8_t expect[8] = {255, 2, 254, 2, 254, 2, 255, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s[size_t(64 + i)], expect[i]) << "data sample " << i;
  // Past the block nothing changed.
  EXPECT_EQ(s[72], 255);
  EXPECT_EQ(s[73], 1);
  // Even samples that carry a 0 stay.
  TIEBitmap e(30, 4, ie24RGB, 0.0);
  On(e)->WriteHiddenText("A");
  EXPECT_EQ(AllBytes(e)[0], 0);
  EXPECT_EQ(AllBytes(e)[64], 1);
}

TEST(HiddenData, BlocksPlantedByHandAndHostileHeaders) {
  struct {
    const char* Name;
    std::vector<uint8_t> Block;
    int32_t Count;     // what ReadHiddenData returns
    std::string Text;  // what ReadHiddenText returns
  } cases[] = {
      {"valid", [] { auto h = Header(2); h.push_back('h'); h.push_back('i'); return h; }(), 2, "hi"},
      {"empty block", Header(0), 0, ""},
      {"written with -1", Header(-1, 255), 0, ""},
      {"mark not zero", [] { auto h = Header(2, 0); h[2] = 1; h.push_back('h'); h.push_back('i'); return h; }(), 0,
       ""},
      {"negative count", Header(-5), 0, ""},
      {"count of every sample", Header(40 * 10 * 3), 0, ""},
      // Below the sample count but beyond what the pixels hold: the count
      // is reported, the text stops at the space (142 bytes).
      {"count past the space", Header(40 * 10 * 3 - 1), 1199, std::string(142, '\0')},
  };
  for (const auto& c : cases) {
    TIEBitmap b(40, 10, ie24RGB, 0.0);
    Plant(b, c.Block);
    auto p = On(b);
    EXPECT_EQ(p->ReadHiddenData(nullptr, 0), c.Count) << c.Name;
    EXPECT_EQ(p->ReadHiddenText(), c.Text) << c.Name;
  }
}

TEST(HiddenData, ReadStopsAtTheBufferAndTheCount) {
  TIEBitmap b;
  FillPattern(b, 50, 50, 5);
  auto p = On(b);
  p->WriteHiddenText("hello world");
  struct {
    int32_t MaxLen;
    std::string Filled;
  } cases[] = {{0, ""}, {5, "hello"}, {11, "hello world"}, {40, "hello world"}, {-3, ""}};
  for (const auto& c : cases) {
    char buffer[48];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(p->ReadHiddenData(buffer, c.MaxLen), 11) << c.MaxLen;
    EXPECT_EQ(std::string(buffer, c.Filled.size()), c.Filled);
    EXPECT_EQ(buffer[c.Filled.size()], '#') << "written past " << c.MaxLen;
  }
  // A positive length without a buffer stores nothing and still reports.
  EXPECT_EQ(p->ReadHiddenData(nullptr, 10), 11);
}

TEST(HiddenData, NarrowImageLengthQueryReadsOneRow) {
  // 10 pixels: 30 samples in the first row, three whole header bytes; the
  // query takes the unread count bytes as 0, so the text reads as empty.
  TIEBitmap b;
  FillPattern(b, 10, 40, 2);
  auto p = On(b);
  EXPECT_EQ(p->WriteHiddenText("abc"), 3);
  EXPECT_EQ(p->ReadHiddenData(nullptr, 0), 0);
  EXPECT_EQ(p->ReadHiddenText(), "");
  // With a buffer the read goes on past the first row and finds the block.
  char buffer[3] = {};
  EXPECT_EQ(p->ReadHiddenData(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(HiddenData, OverflowMinusOneAndClear) {
  TIEBitmap b;
  FillPattern(b, 10, 10, 6);  // 300 samples: 29 bytes of space
  auto p = On(b);
  const std::string big(100, 'q');
  EXPECT_EQ(p->WriteHiddenText(big), 100) << "the count, even when the image ends first";
  EXPECT_EQ(p->ReadHiddenData(nullptr, 0), 0) << "a 10-pixel row cannot answer the query";
  char buffer[100] = {};
  EXPECT_EQ(p->ReadHiddenData(buffer, 100), 100);
  EXPECT_EQ(std::string(buffer, 29), std::string(29, 'q'));

  TIEBitmap c;
  FillPattern(c, 40, 40, 6);
  auto q = On(c);
  q->WriteHiddenText("abc");
  EXPECT_EQ(q->WriteHiddenData(nullptr, -1), -1);
  EXPECT_EQ(q->ReadHiddenData(nullptr, 0), 0);
  EXPECT_EQ(q->ReadHiddenText(), "");
  // The eighth header byte keeps the image's bits (count 3 written before).
  EXPECT_EQ(AllBytes(c)[56] & 1, 0);

  q->WriteHiddenText("abc");
  q->ClearHiddenText();
  EXPECT_EQ(q->ReadHiddenText(), "");
  EXPECT_EQ(q->ReadHiddenData(nullptr, 0), 0);
  // Nearly every low bit is 0 afterwards.
  int odd = 0;
  for (uint8_t v : AllBytes(c)) odd += v & 1;
  EXPECT_EQ(odd, 0);
}

TEST(HiddenData, RefusalsConversionAndUndo) {
  TIEBitmap b;
  FillPattern(b, 30, 30, 1);
  const std::vector<uint8_t> before = AllBytes(b);
  auto p = On(b);
  p->SetAutoUndo(true);
  EXPECT_EQ(p->WriteHiddenData(nullptr, -2), 0);
  EXPECT_EQ(p->WriteHiddenData(nullptr, 5), 0);
  EXPECT_EQ(p->UndoCount(), 0);
  EXPECT_EQ(AllBytes(b), before);
  p->SetUndoLimit(5);
  p->WriteHiddenText("x");
  ASSERT_EQ(p->UndoCount(), 1);
  EXPECT_EQ(p->UndoCaptions(0), QStringLiteral("Write Hidden Data"));
  TIEUndoSource source;
  int32_t op, index;
  String caption;
  p->GetUndoInfo(0, source, op, caption, index);
  EXPECT_EQ(op, 107);
  EXPECT_EQ(source, ieuImage);
  p->ClearHiddenText();
  EXPECT_EQ(p->UndoCount(), 3);
  // Back over both entries of the clearing.
  p->Undo(true);
  p->Undo(true);
  EXPECT_EQ(p->ReadHiddenText(), "x");
  // Reading takes no undo entry.
  EXPECT_EQ(p->UndoCount(), 1);

  // A grey image becomes 24-bit at the first call, a read included.
  TIEBitmap g(30, 30, ie8g, 0.0);
  auto q = On(g);
  EXPECT_EQ(q->ReadHiddenData(nullptr, 0), 0);
  EXPECT_EQ(g.PixelFormat(), ie24RGB);
  // Without conversion the format is refused: everything answers 0.
  TIEBitmap h(30, 30, ie8g, 0.0);
  auto r = On(h);
  r->SetAutoConvertFormat(false);
  EXPECT_EQ(r->GetHiddenDataSpace(), 0);
  EXPECT_EQ(r->WriteHiddenText("abc"), 0);
  EXPECT_EQ(r->ReadHiddenText(), "");
  EXPECT_EQ(h.PixelFormat(), ie8g);

  // Fewer than 64 samples: the space is negative and clearing does nothing.
  TIEBitmap tiny;
  FillPattern(tiny, 4, 4, 3);
  const std::vector<uint8_t> tinyBefore = AllBytes(tiny);
  auto t = On(tiny);
  EXPECT_EQ(t->GetHiddenDataSpace(), 48 / 8 - 8);
  t->ClearHiddenText();
  EXPECT_EQ(AllBytes(tiny), tinyBefore);
}

}  // namespace
