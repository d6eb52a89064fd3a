// The effects chain: its list and current item, the updates that apply only
// what changed (through a stand-in applier that adds each effect's contrast
// to the pixels), applying for good, and the "IECHAIN" stream with damaged
// streams that leave the chain as it was.
#include "imaging/container/effects_chain.h"

#include "imaging/container/ie_bitmap.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Call {
  int32_t Min, Max;
  friend bool operator==(const Call&, const Call&) = default;
};

// Adds Contrast_Contrast of each enabled item in range to every pixel.
class FakeApplier : public ::testing::Test {
 protected:
  void SetUp() override {
    fOperations.Apply = [this](TIEBitmap* b, TIEImageEffectsList& chain, int32_t lo, int32_t hi) {
      calls.push_back({lo, hi});
      if (hi < 0) hi = chain.Count() - 1;
      for (int32_t i = lo; i <= hi; ++i) {
        const TIEImageEffect* e = chain.GetItem(i);
        if (!e->Enabled) continue;
        for (int32_t y = 0; y < b->Height(); ++y)
          for (int32_t x = 0; x < b->Width(); ++x)
            b->SetPixels_ie8(x, y, uint8_t(b->GetPixels_ie8(x, y) + e->Contrast_Contrast));
      }
    };
    IESetEffectsChainOperations(fOperations);
  }
  void TearDown() override { IESetEffectsChainOperations(TIEEffectsChainOperations{}); }

  // The stand-in operations; a test that changes them installs them again.
  TIEEffectsChainOperations fOperations;

  static std::unique_ptr<TIEImageEffect> Effect(int32_t amount, bool enabled = true) {
    auto e = std::make_unique<TIEImageEffect>();
    e->Operation = peContrast;
    e->Contrast_Contrast = amount;
    e->Enabled = enabled;
    return e;
  }

  std::vector<Call> calls;
};

std::vector<uint8_t> Save(TIEImageEffectsList& c) {
  TMemoryStream m;
  c.SaveToStream(&m);
  return std::vector<uint8_t>(m.Memory(), m.Memory() + m.Size());
}

void Load(TIEImageEffectsList& c, const std::vector<uint8_t>& b, bool append = false) {
  TMemoryStream m;
  if (!b.empty()) m.WriteBuffer(b.data(), int64_t(b.size()));
  m.SetPosition(0);
  c.LoadFromStream(&m, append);
}

TEST_F(FakeApplier, UpdatesApplyOnlyWhatChanged) {
  TIEBitmap b(4, 3, ie8g, 10.0);
  TIEImageEffectsList* chain = b.EffectsChain();
  EXPECT_FALSE(chain->Enabled());
  EXPECT_THROW(chain->Apply(), EIEException);
  b.SetEffectsChain_Enabled(true);
  chain->Add(*Effect(5));
  chain->Update(false);
  EXPECT_EQ(b.GetPixels_ie8(1, 1), 15);
  chain->Add(*Effect(7));
  chain->Update(false);
  EXPECT_EQ(b.GetPixels_ie8(1, 1), 22);
  EXPECT_EQ(calls.back(), (Call{1, 1})) << "an appended effect alone";
  chain->Update(false);
  EXPECT_EQ(calls.size(), 2u) << "nothing changed, nothing applied";
  chain->Add(*Effect(100, false));
  chain->Update(false);
  EXPECT_EQ(b.GetPixels_ie8(1, 1), 22) << "a disabled effect leaves the image";
  chain->Delete(0);
  chain->Update(false);
  EXPECT_EQ(calls.back(), (Call{0, -1})) << "a deletion rebuilds";
  EXPECT_EQ(b.GetPixels_ie8(1, 1), 17);
  chain->Insert(0, *Effect(1));
  chain->Update(false);
  EXPECT_EQ(calls.back(), (Call{0, -1})) << "an insertion before the end rebuilds";
  EXPECT_EQ(b.GetPixels_ie8(1, 1), 18);
  EXPECT_EQ(chain->Description(), "Contrast +1, Contrast +7");

  chain->Apply();
  EXPECT_TRUE(chain->Enabled());
  EXPECT_EQ(chain->Count(), 0);
  EXPECT_EQ(chain->OriginalBitmap()->GetPixels_ie8(1, 1), 18);
  chain->Add(*Effect(2));
  chain->Update(false);
  chain->Clear();
  EXPECT_EQ(b.GetPixels_ie8(1, 1), 18) << "Clear restores the base image";
  b.SetEffectsChain_Enabled(false);
  EXPECT_FALSE(b.EffectsChain_Enabled());
}

TEST_F(FakeApplier, ApplyByTextKeepsTheEnabledFlag) {
  TIEBitmap b(2, 2, ie8g, 1.0);
  TIEImageEffectsList* chain = b.EffectsChain();
  EXPECT_THROW(chain->Apply("XYZ"), EIEException);
  EXPECT_FALSE(chain->Enabled());
  chain->Apply("CON/1/4/0");
  EXPECT_EQ(b.GetPixels_ie8(0, 0), 5);
  EXPECT_FALSE(chain->Enabled());
}

TEST_F(FakeApplier, ApplyingTheChainOfAShownImageKeepsThePictureBeforeTheEffects) {
  struct Kept {
    String Caption;
    int32_t Operation;
    int32_t Pixel;
  };
  std::vector<Kept> kept;
  fOperations.SaveUndo = [&](TIEBitmap*, const String& Caption, int32_t Operation, TIEBitmap* Image) {
    kept.push_back({Caption, Operation, Image->GetPixels_ie8(1, 1)});
  };
  IESetEffectsChainOperations(fOperations);
  TObject shownBy;
  // Owned by what shows it, or not shown at all: only the shown image
  // keeps a step.
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    kept.clear();
    TIEBitmap b(4, 3, ie8g, 10.0);
    if (shown) b.SetOwner(&shownBy);
    b.SetEffectsChain_Enabled(true);
    TIEImageEffectsList* chain = b.EffectsChain();
    chain->Add(*Effect(5));
    chain->Update(false);
    chain->Apply();
    EXPECT_EQ(b.GetPixels_ie8(1, 1), 15);
    if (shown) {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept[0].Caption, QStringLiteral("Apply Effects"));
      EXPECT_EQ(kept[0].Operation, 136);
      EXPECT_EQ(kept[0].Pixel, 10) << "the picture without the effects";
    } else {
      EXPECT_TRUE(kept.empty());
    }
    b.SetOwner(nullptr);
  }

  // Without the way to keep the step, a shown image refuses to apply and
  // keeps its effects as they were.
  fOperations.SaveUndo = nullptr;
  IESetEffectsChainOperations(fOperations);
  TIEBitmap b(4, 3, ie8g, 10.0);
  b.SetOwner(&shownBy);
  b.SetEffectsChain_Enabled(true);
  b.EffectsChain()->Add(*Effect(5));
  b.EffectsChain()->Update(false);
  try {
    b.EffectsChain()->Apply();
    ADD_FAILURE() << "no failure";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The effects undo is not available"));
  }
  EXPECT_EQ(b.EffectsChain()->Count(), 1);
  EXPECT_EQ(b.EffectsChain()->OriginalBitmap()->GetPixels_ie8(1, 1), 10);
  b.SetOwner(nullptr);
}

TEST_F(FakeApplier, AFailingApplierLeavesTheNextUpdateToRebuild) {
  TIEBitmap b(2, 2, ie8g, 1.0);
  b.SetEffectsChain_Enabled(true);
  TIEImageEffectsList* chain = b.EffectsChain();
  chain->Add(*Effect(3));
  IESetEffectsChainOperations(TIEEffectsChainOperations{});
  EXPECT_THROW(chain->Update(false), EIEException);
  SetUp();
  chain->Update(false);
  EXPECT_EQ(calls.back(), (Call{0, -1}));
  EXPECT_EQ(b.GetPixels_ie8(0, 0), 4);
}

// The dialog forms: a stand-in dialog that picks contrast 9 (or cancels)
// and records the pixel it was shown.
TEST_F(FakeApplier, DialogInsertsAndEdits) {
  TIEBitmap b(2, 2, ie8g, 1.0);
  TIEImageEffectsList* chain = b.EffectsChain();
  EXPECT_THROW(chain->Add(TPreviewEffects{peContrast}), EIEException) << "no dialog installed";
  bool confirm = true;
  int shown = -1;
  TPreviewEffects offered;
  fOperations.Previews = [&](TIEBitmap* bitmap, TIEImageEffect& e, TPreviewEffects effects) {
    shown = bitmap->GetPixels_ie8(0, 0);
    offered = effects;
    if (!confirm) return false;
    e.Operation = peContrast;
    e.Contrast_Contrast = 9;
    return true;
  };
  IESetEffectsChainOperations(fOperations);
  b.SetEffectsChain_Enabled(true);
  chain->Add(*Effect(2));
  EXPECT_EQ(chain->Add(TPreviewEffects{peContrast, peHSV}), 1);
  EXPECT_EQ(offered, (TPreviewEffects{peContrast, peHSV}));
  confirm = false;
  EXPECT_EQ(chain->Insert(0, TPreviewEffects{peContrast}), -1);
  EXPECT_EQ(chain->Count(), 2);
  // Editing the second item previews on the base with the first applied.
  confirm = true;
  EXPECT_TRUE(chain->Edit(1));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(offered, (TPreviewEffects{peContrast}));
  try {
    chain->Edit(2);
    FAIL();
  } catch (const EIEException& x) {
    EXPECT_STREQ(x.what(), "Index out of bounds (2)");
  }
  TIEImageEffectsList loose(nullptr);
  EXPECT_THROW(loose.Insert(0, TPreviewEffects{peContrast}), EIEException);
}

TEST(EffectsChain, ListAndCurrentItem) {
  TObject notABitmap;
  EXPECT_THROW(TIEImageEffectsList{&notABitmap}, EIEException);
  TIEImageEffectsList c(nullptr);
  EXPECT_TRUE(c.Enabled());
  EXPECT_THROW(c.CurrentItem(), EIEException);
  EXPECT_THROW(c.Apply(), EIEException);
  EXPECT_THROW(c.Add("nonsense"), EIEException);
  EXPECT_EQ(c.Count(), 0);
  c.Add(peContrast);
  c.Add("GAM/1/2.2/true/true/false");
  c.Add(peRotate);
  EXPECT_EQ(c.CurrentItem()->Operation, peRotate);
  EXPECT_EQ(c.EffectToIndex(peGamma, "GAMMACORRECTION_BLUE", false), 1);
  EXPECT_EQ(c.EffectToIndex(peGamma, "GAMMACORRECTION_BLUE", true), -1);
  EXPECT_EQ(c.CurrentItemIndex(), 2) << "a search that finds nothing ends on the last item";
  EXPECT_EQ(c.EffectToIndex(peContrast), 0);
  EXPECT_THROW(c.GetItem(3), EListError);
  EXPECT_THROW(c.Delete(-1), EListError);
  c.SetItem(0, std::make_unique<TIEImageEffect>());
  EXPECT_EQ(c.GetItem(0)->Operation, peColorCurve);
  EXPECT_EQ(c.Description(" | "), "Color Curve | Gamma Correction | Rotate");
}

TEST(EffectsChainStream, RoundTripAndAppend) {
  TIEImageEffectsList empty(nullptr);
  const std::vector<uint8_t> bytes = Save(empty);
  const std::vector<uint8_t> expected = {7, 0, 0, 0, 'I', 'E', 'C', 'H', 'A', 'I', 'N', 0x20, 0x35, 0, 0,
                                         0, 0, 0, 0, 42, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  TIEImageEffectsList c(nullptr);
  c.Add("CON/1/10/-5");
  c.Add("SIZ/0/40/60/false/3/true");
  TIEImageEffectsList d(nullptr);
  Load(d, Save(c));
  ASSERT_EQ(d.Count(), 2);
  EXPECT_EQ(d.GetItem(1)->AsString(), c.GetItem(1)->AsString());
  Load(d, Save(c), true);
  EXPECT_EQ(d.Count(), 4);
  Load(d, Save(c), false);
  EXPECT_EQ(d.Count(), 2);
  TIEImageEffectsList e(nullptr);
  e.Assign(c);
  EXPECT_EQ(e.GetItem(0)->AsString(), "CON/1/10/-5");
}

// A record that cannot be read costs only itself: the records after it are
// read on from where its reading stopped.
TEST(EffectsChainStream, ABadRecordIsSkippedAndTheOthersKept) {
  TIEImageEffectsList source(nullptr);
  source.Add("CON/1/10/-5");
  source.Add("PIX/1/0.5");
  source.Add("HSV/1/1/2/3");
  std::vector<uint8_t> bytes = Save(source);
  TMemoryStream first, second;
  source.GetItem(0)->SaveToStream(&first);
  source.GetItem(1)->SaveToStream(&second);
  // The middle record's own end marker, its last four bytes.
  const size_t marker = 19 + size_t(first.Size()) + size_t(second.Size()) - 4;
  ASSERT_EQ(bytes[marker], 42);
  bytes[marker] = 43;
  TIEImageEffectsList target(nullptr);
  target.Add("HSV/1/4/5/6");
  Load(target, bytes);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.GetItem(0)->AsString(), "CON/1/10/-5");
  EXPECT_EQ(target.GetItem(1)->AsString(), "HSV/1/1/2/3");
  // Appending keeps what was there.
  Load(target, bytes, true);
  EXPECT_EQ(target.Count(), 4);
}

// A damaged stream leaves the chain's items as they were.
TEST(EffectsChainStream, DamagedStreamsChangeNothing) {
  TIEImageEffectsList source(nullptr);
  source.Add("CON/1/10/-5");
  source.Add("PIX/1/0.5");
  const std::vector<uint8_t> good = Save(source);
  auto patched = [&](size_t at, int32_t v) {
    std::vector<uint8_t> b = good;
    if (at + 4 > b.size()) ADD_FAILURE() << "patch at " << at << " lies past the stream";
    else
      for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    return b;
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Message;
  } cases[] = {
      {"magic", patched(4, 0x41414141), "Invalid TIEImageEffectsList stream"},
      {"magic length", patched(0, 6), "Invalid TIEImageEffectsList stream"},
      {"version", patched(11, 10999), "File stream is corrupt"},
      {"negative count", patched(15, -1), "File stream is corrupt"},
      {"count beyond the limit", patched(15, 100001), "File stream is corrupt"},
      {"count beyond the data", patched(15, 3), "File stream is corrupt"},
      {"item operation", patched(19 + 15, 30), "File stream is corrupt"},
      {"end marker", patched(good.size() - 4, 7), "File stream is corrupt"},
  };
  TIEImageEffectsList target(nullptr);
  target.Add("HSV/1/1/2/3");
  for (const auto& c : cases) {
    try {
      Load(target, c.Bytes);
      ADD_FAILURE() << c.Name;
    } catch (const EIEException& x) {
      EXPECT_STREQ(x.what(), c.Message) << c.Name;
    }
    ASSERT_EQ(target.Count(), 1) << c.Name;
    EXPECT_EQ(target.GetItem(0)->AsString(), "HSV/1/1/2/3") << c.Name;
  }
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_THROW(Load(target, std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n))), EIEException)
        << n;
    ASSERT_EQ(target.Count(), 1) << n;
  }
}

}  // namespace
