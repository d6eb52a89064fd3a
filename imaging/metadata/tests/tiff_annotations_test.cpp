#include "imaging/metadata/tiff_annotations.h"

#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Writes annotation buffers block by block, as other programs lay them out.
class AnnotBuilder {
 public:
  explicit AnnotBuilder(int32_t IntegerFormat = 1) : fIntegerFormat(IntegerFormat) {
    I32(0);
    I32(IntegerFormat);
  }
  AnnotBuilder& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) fBytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  AnnotBuilder& Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    fBytes.insert(fBytes.end(), b, b + n);
    return *this;
  }
  AnnotBuilder& Mark(const OIAN_MARK_ATTRIBUTES& a) {
    uint8_t bytes[OIAN_MARK_ATTRIBUTES::kSize];
    a.Encode(bytes);
    return I32(5).I32(164).Raw(bytes, sizeof bytes);
  }
  AnnotBuilder& Named(int32_t BlockType, const std::string& Name, const std::vector<uint8_t>& Data) {
    I32(BlockType).I32(12);
    char name[8] = {};
    std::memcpy(name, Name.data(), std::min<size_t>(Name.size(), 8));
    Raw(name, 8).I32(int32_t(Data.size()));
    if (fIntegerFormat == 0) I32(0x55555555);  // the extra bytes of that format
    return Raw(Data.data(), Data.size());
  }
  AnnotBuilder& Text(int32_t BlockType, const std::string& Name, const std::string& Text) {
    return Named(BlockType, Name, std::vector<uint8_t>(Text.c_str(), Text.c_str() + Text.size() + 1));
  }
  const std::vector<uint8_t>& Bytes() const { return fBytes; }

 private:
  int32_t fIntegerFormat;
  std::vector<uint8_t> fBytes;
};

std::vector<uint8_t> I32s(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return out;
}

std::vector<uint8_t> TextBlock(uint32_t Scale, const std::string& Text) {
  std::vector<uint8_t> data = I32s({0, 1000, int32_t(Scale), int32_t(Text.size())});
  data.insert(data.end(), Text.c_str(), Text.c_str() + Text.size() + 1);
  return data;
}

OIAN_MARK_ATTRIBUTES Attributes(int32_t Type) {
  OIAN_MARK_ATTRIBUTES a;
  a.uType = Type;
  a.lrBounds = TRect(10, 20, 110, 220);
  a.rgbColor1 = {1, 2, 3, 0};
  a.uLineSize = 3;
  return a;
}

void Load(TIEImagingAnnot& Annot, const std::vector<uint8_t>& Bytes) {
  Annot.LoadFromStandardBuffer(Bytes.data(), int32_t(Bytes.size()));
}

TEST(ImagingAnnot, EmptyListAndHeaderOnlyBuffer) {
  TIEImagingAnnot annot;
  EXPECT_TRUE(annot.SaveToStandardBuffer().empty());
  annot.SetUserChanged(true);
  Load(annot, AnnotBuilder().Bytes());
  EXPECT_EQ(annot.ObjectsCount(), 0);
  EXPECT_FALSE(annot.UserChanged());
  annot.SetUserChanged(true);
  annot.LoadFromStandardBuffer(nullptr, 100);
  annot.LoadFromStandardBuffer("x", 0);
  EXPECT_TRUE(annot.UserChanged());  // a length of 0 does nothing at all
  EXPECT_THROW(annot.GetObject(0), EListError);
}

TEST(ImagingAnnot, EveryKindRoundTripsThroughTheBuffer) {
  TIEImagingAnnot annot;
  auto add = [&annot](int32_t type) {
    auto object = std::make_unique<TIEImagingObject>();
    object->attrib = Attributes(type);
    return annot.AddObject(std::move(object));
  };
  TIEImagingObject* picture = add(ieanImageEmbedded);
  picture->dib = {40, 0, 0, 0, 1, 2, 3};
  TIEImagingObject* line = add(ieanStraightLine);
  line->points = {{0, 0}, {100, 200}};
  TIEImagingObject* freehand = add(ieanFreehandLine);
  freehand->points = {{1, 1}, {2, 3}, {-4, 5}};
  add(ieanHollowRect);
  TIEImagingObject* note = add(ieanAttachANote);
  note->text = "Line 1\r\nLine 2";
  note->attrib.lfFont.lfHeight = 150;
  std::memcpy(note->attrib.lfFont.lfFaceName, "Arial\0garbage", 13);  // bytes after the NUL survive too
  note->attrib.lReserved[39] = 0xAB;
  note->attrib.dwReserved4 = 0x000FF83F;
  note->attrib.bVisible = -1;
  add(ieanOCRRegion);

  const std::vector<uint8_t> buffer = annot.SaveToStandardBuffer();
  TIEImagingAnnot back;
  Load(back, buffer);
  ASSERT_EQ(back.ObjectsCount(), annot.ObjectsCount());
  for (int32_t i = 0; i < annot.ObjectsCount(); ++i) EXPECT_EQ(*back.GetObject(i), *annot.GetObject(i)) << i;
  // Saving what was loaded gives the same bytes.
  EXPECT_EQ(back.SaveToStandardBuffer(), buffer);
}

TEST(ImagingAnnot, WrittenLayout) {
  TIEImagingAnnot annot;
  auto object = std::make_unique<TIEImagingObject>();
  object->attrib = Attributes(ieanTypedText);
  object->text = "Hi";
  annot.AddObject(std::move(object));
  const std::vector<uint8_t> expected = AnnotBuilder()
                                            .Text(2, "OiGroup", "0")
                                            .Text(2, "OiIndex", "1")
                                            .Mark(Attributes(ieanTypedText))
                                            .Named(6, "OiAnText", TextBlock(7500, "Hi"))
                                            .Text(6, "OiGroup", "0")
                                            .Text(6, "OiIndex", "0")
                                            .Bytes();
  EXPECT_EQ(annot.SaveToStandardBuffer(), expected);
}

TEST(ImagingAnnot, LoadingAppendsAndIgnoresMarksWithoutAType) {
  OIAN_MARK_ATTRIBUTES none = Attributes(0);
  OIAN_MARK_ATTRIBUTES negative = Attributes(-4);
  const std::vector<uint8_t> buffer = AnnotBuilder()
                                          .Named(2, "OiAnText", TextBlock(7500, "page"))  // never reaches a mark
                                          .Mark(none)
                                          .Named(6, "OiAnText", TextBlock(7500, "dropped"))
                                          .Mark(negative)
                                          .Mark(Attributes(ieanTypedText))  // no text of its own
                                          .Bytes();
  TIEImagingAnnot annot;
  Load(annot, buffer);
  ASSERT_EQ(annot.ObjectsCount(), 1);
  EXPECT_EQ(annot.GetObject(0)->attrib.uType, ieanTypedText);
  EXPECT_FALSE(annot.GetObject(0)->text.has_value());
  Load(annot, buffer);
  EXPECT_EQ(annot.ObjectsCount(), 2);
}

TEST(ImagingAnnot, TextHeightIsBroughtToTheKeptScale) {
  struct Case {
    uint32_t scale;
    int32_t height;
    int32_t expected;
  };
  const Case cases[] = {
      {7500, 150, 150},
      {7500, 151, 151},  // the kept scale is not converted, so nothing drifts
      {7500, 7, 7},
      {0, 7, 7},
      {1000, 40, 300},
      {0, 150, 150},  // a scale of 0 counts as 7500
      {2000, 40, 150},
      {1000, -40, -300},
      {1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
      {1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    OIAN_MARK_ATTRIBUTES a = Attributes(ieanTypedText);
    a.lfFont.lfHeight = c.height;
    TIEImagingAnnot annot;
    Load(annot, AnnotBuilder().Mark(a).Named(6, "OiAnText", TextBlock(c.scale, "x")).Bytes());
    ASSERT_EQ(annot.ObjectsCount(), 1);
    EXPECT_EQ(annot.GetObject(0)->attrib.lfFont.lfHeight, c.expected) << c.scale << " " << c.height;
  }
}

TEST(ImagingAnnot, IntegerFormatZeroCarriesFourMoreBytes) {
  const std::vector<uint8_t> buffer = AnnotBuilder(0)
                                          .Mark(Attributes(ieanStraightLine))
                                          .Named(6, "OiAnoDat", I32s({2, 2, 5, 6, 7, 8}))
                                          .Text(6, "OiIndex", "0")
                                          .Mark(Attributes(ieanTypedText))
                                          .Named(6, "OiAnText", TextBlock(7500, "abc"))
                                          .Bytes();
  TIEImagingAnnot annot;
  Load(annot, buffer);
  ASSERT_EQ(annot.ObjectsCount(), 2);
  EXPECT_EQ(annot.GetObject(0)->points, (std::vector<TIEPoint>{{5, 6}, {7, 8}}));
  EXPECT_EQ(annot.GetObject(1)->text, std::optional<AnsiString>("abc"));
}

TEST(ImagingAnnot, NamedBlocksAreTakenOnlyWhereTheyBelong) {
  OIAN_MARK_ATTRIBUTES rect = Attributes(ieanFilledRect);
  const std::vector<uint8_t> buffer =
      AnnotBuilder()
          .Mark(rect)
          .Named(6, "OiAnoDat", I32s({1, 1, 9, 9}))  // a rectangle has no points
          .Named(6, "OiDIB", {1, 2, 3})               // nor a picture
          .Mark(Attributes(ieanFreehandLine))
          .Named(6, "OiAnoDat", I32s({1, 1, 9, 9}))
          .Named(6, "OiAnoDat", I32s({2, 2, 1, 2, 3, 4}))  // a later block replaces the earlier
          .Named(6, "oianodat", I32s({1, 1, 0, 0}))        // names are compared exactly
          .I32(77).I32(0)                                  // an unknown block: only its header is consumed
          .Mark(Attributes(ieanImageEmbedded))
          .Named(6, "OiDIB", {9, 8, 7})
          .Named(6, "OiFilNam", {'a', 0})
          .Bytes();
  TIEImagingAnnot annot;
  Load(annot, buffer);
  ASSERT_EQ(annot.ObjectsCount(), 3);
  EXPECT_TRUE(annot.GetObject(0)->points.empty());
  EXPECT_TRUE(annot.GetObject(0)->dib.empty());
  EXPECT_EQ(annot.GetObject(1)->points, (std::vector<TIEPoint>{{1, 2}, {3, 4}}));
  EXPECT_EQ(annot.GetObject(2)->dib, (std::vector<uint8_t>{9, 8, 7}));
}

TEST(ImagingAnnot, InconsistentBlocksStopTheReadingAndKeepEarlierMarks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> tail;
    int32_t objects;  // marks kept, the first one included
  };
  const std::vector<uint8_t> goodMark = AnnotBuilder().Mark(Attributes(ieanHollowRect)).Bytes();
  const std::vector<uint8_t> head(goodMark.begin() + 8, goodMark.end());
  auto named = [](int32_t length) {
    std::vector<uint8_t> b = I32s({6, 12});
    const char name[8] = {'O', 'i', 'A', 'n', 'T', 'e', 'x', 't'};
    b.insert(b.end(), name, name + 8);
    const auto len = I32s({length});
    b.insert(b.end(), len.begin(), len.end());
    return b;
  };
  const Case cases[] = {
      {"data length past the end", named(1000), 1},
      {"negative data length", named(-16), 1},
      {"attributes cut short", [] {
         auto b = I32s({5, 164});
         b.resize(b.size() + 100);
         return b;
       }(), 1},
      {"block header cut short", {5, 0, 0}, 1},
      {"named block header cut short", {6, 0, 0, 0, 12, 0, 0, 0, 'O', 'i'}, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer = AnnotBuilder().Bytes();
    buffer.insert(buffer.end(), head.begin(), head.end());
    buffer.insert(buffer.end(), c.tail.begin(), c.tail.end());
    TIEImagingAnnot annot;
    annot.SetUserChanged(true);
    Load(annot, buffer);
    EXPECT_EQ(annot.ObjectsCount(), c.objects) << c.what;
    EXPECT_FALSE(annot.UserChanged()) << c.what;
  }
}

TEST(ImagingAnnot, PointCountsAndTextsStayInsideTheirBlock) {
  OIAN_MARK_ATTRIBUTES text = Attributes(ieanTypedText);
  std::vector<uint8_t> unterminated = I32s({0, 1000, 7500, 99});
  unterminated.insert(unterminated.end(), {'a', 'b', 'c'});
  const std::vector<uint8_t> buffer = AnnotBuilder()
                                          .Mark(Attributes(ieanStraightLine))
                                          .Named(6, "OiAnoDat", I32s({3, 3, 1, 1, 2, 2}))  // promises 3, holds 2
                                          .Mark(Attributes(ieanFreehandLine))
                                          .Named(6, "OiAnoDat", I32s({0, -1}))
                                          .Mark(text)
                                          .Named(6, "OiAnText", unterminated)
                                          .Mark(text)
                                          .Named(6, "OiAnText", {1, 2, 3})  // shorter than its header
                                          .Bytes();
  TIEImagingAnnot annot;
  Load(annot, buffer);
  ASSERT_EQ(annot.ObjectsCount(), 4);
  EXPECT_TRUE(annot.GetObject(0)->points.empty());
  EXPECT_TRUE(annot.GetObject(1)->points.empty());
  EXPECT_EQ(annot.GetObject(2)->text, std::optional<AnsiString>("abc"));
  EXPECT_FALSE(annot.GetObject(3)->text.has_value());
}

TEST(ImagingAnnot, EveryPrefixOfABufferLoadsSafely) {
  TIEImagingAnnot source;
  for (int32_t type : {ieanStraightLine, ieanTypedText, ieanImageEmbedded}) {
    auto object = std::make_unique<TIEImagingObject>();
    object->attrib = Attributes(type);
    object->points = {{1, 2}, {3, 4}};
    object->text = "text";
    object->dib = {1, 2, 3, 4};
    source.AddObject(std::move(object));
  }
  const std::vector<uint8_t> buffer = source.SaveToStandardBuffer();
  int32_t previous = 0;
  for (size_t cut = 1; cut <= buffer.size(); ++cut) {
    // A copy of exactly the prefix, so that any read past it is an overread.
    const std::vector<uint8_t> prefix(buffer.begin(), buffer.begin() + ptrdiff_t(cut));
    TIEImagingAnnot annot;
    annot.LoadFromStandardBuffer(prefix.data(), int32_t(prefix.size()));
    EXPECT_GE(annot.ObjectsCount(), previous) << cut;
    EXPECT_LE(annot.ObjectsCount(), 3) << cut;
    previous = annot.ObjectsCount();
  }
  EXPECT_EQ(previous, 3);
}

TEST(ImagingAnnot, AssignCopiesMarksDeeply) {
  TIEImagingAnnot source;
  auto object = std::make_unique<TIEImagingObject>();
  object->attrib = Attributes(ieanFreehandLine);
  object->points = {{1, 2}};
  source.AddObject(std::move(object));
  source.SetUserChanged(true);
  TIEImagingAnnot copy;
  copy.AddObject(std::make_unique<TIEImagingObject>());
  copy.Assign(&source);
  ASSERT_EQ(copy.ObjectsCount(), 1);
  EXPECT_FALSE(copy.UserChanged());
  EXPECT_NE(copy.GetObject(0), source.GetObject(0));
  EXPECT_EQ(*copy.GetObject(0), *source.GetObject(0));
  source.GetObject(0)->points.clear();
  EXPECT_EQ(copy.GetObject(0)->pointsLen(), 1);
  copy.Clear();
  EXPECT_EQ(copy.ObjectsCount(), 0);
}

}  // namespace
