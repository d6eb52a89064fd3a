#include "imaging/metadata/vector_annotations.h"

#include "imaging/pixel/ie_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

void AppendI32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// The 25-byte head of a layers stream and some layer bytes behind it.
std::vector<uint8_t> LayersStream(int32_t Version, int32_t Count, const char* Signature = "VAZUZADLAYERS") {
  std::vector<uint8_t> b = Bytes(std::string(Signature, 13));
  AppendI32(b, Version);
  AppendI32(b, -1);  // compression
  AppendI32(b, Count);
  b.insert(b.end(), {1, 2, 3, 4, 5});
  return b;
}

std::vector<uint8_t> Tagged(const char* Tag, const std::vector<uint8_t>& Data) {
  std::vector<uint8_t> b = Bytes(std::string(Tag, 12));
  b.insert(b.end(), Data.begin(), Data.end());
  return b;
}

void Load(TIEVazuzAdAnnot& Annot, const std::vector<uint8_t>& Buffer) {
  Annot.LoadFromBuffer(Buffer.data(), int32_t(Buffer.size()));
}

void ExpectVectUnavailable(const std::function<void()>& Call) {
  try {
    Call();
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_STREQ(e.what(), "IEVect is Unavailable");
  }
}

TEST(VazuzAdAnnot, NewBlockIsEmptyVectorData) {
  TIEVazuzAdAnnot annot(nullptr);
  EXPECT_TRUE(annot.IsEmpty());
  EXPECT_TRUE(annot.HasVectorialObjects());
  EXPECT_TRUE(annot.SaveToBuffer().empty());
  ExpectVectUnavailable([&] { annot.ObjectsCount(); });
  ExpectVectUnavailable([&] { annot.CopyToTVazuzAdVect(nullptr); });
  ExpectVectUnavailable([&] { annot.CopyFromTVazuzAdVect(nullptr); });
}

TEST(VazuzAdAnnot, BufferFormRoundTrips) {
  struct Case {
    const char* tag;
    bool vector;
  };
  for (const Case c : {Case{"VAZUZADANNOT", true}, Case{"IENVIEWANNOT", false}}) {
    const std::vector<uint8_t> buffer = Tagged(c.tag, {7, 8, 9});
    bool kind = !c.vector;
    EXPECT_TRUE(TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot(buffer.data(), int32_t(buffer.size()), kind));
    EXPECT_EQ(kind, c.vector);
    TIEVazuzAdAnnot annot(nullptr);
    Load(annot, buffer);
    EXPECT_EQ(annot.HasVectorialObjects(), c.vector);
    EXPECT_FALSE(annot.IsEmpty());
    EXPECT_EQ(annot.SaveToBuffer(), buffer) << c.tag;  // 12 + n bytes
  }
}

TEST(VazuzAdAnnot, TagOnlyBufferIsAnEmptyLayersBlock) {
  TIEVazuzAdAnnot annot(nullptr);
  Load(annot, Bytes("IENVIEWANNOT"));
  EXPECT_FALSE(annot.HasVectorialObjects());
  EXPECT_TRUE(annot.IsEmpty());
  EXPECT_EQ(annot.ObjectsCount(), 0);
}

TEST(VazuzAdAnnot, UnknownBuffersAreRefusedAndLeaveTheFlag) {
  const std::vector<uint8_t> refused[] = {
      Bytes("IENVIEWANNO"),                   // 11 bytes
      Tagged("IENVIEWANNOX", {1}),            // one letter off
      Tagged("VAZUZADANNOt", {1}),
      Tagged("XAZUZADANNOT", {1}),
      {},
  };
  for (const auto& buffer : refused) {
    TIEVazuzAdAnnot annot(nullptr);
    Load(annot, Bytes("IENVIEWANNOT"));  // flag false now
    bool kind = true;
    EXPECT_FALSE(TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot(buffer.data(), int32_t(buffer.size()), kind));
    EXPECT_TRUE(kind);
    Load(annot, Tagged("IENVIEWANNOT", {1, 2}));
    Load(annot, buffer);
    EXPECT_TRUE(annot.IsEmpty());
    EXPECT_FALSE(annot.HasVectorialObjects());
  }
  bool kind = false;
  EXPECT_FALSE(TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot(nullptr, 20, kind));
  EXPECT_FALSE(TIEVazuzAdAnnot::BufferContainsVazuzAdAnnot("IENVIEWANNOT", -1, kind));
}

TEST(VazuzAdAnnot, StreamFormWorksOutTheKindFromTheData) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool vector;  // kind after reading
    int32_t count;
  };
  const Case cases[] = {
      {"two layers", LayersStream(9000, 2), false, 2},
      {"empty block", {}, true, 0},
      {"no layers", LayersStream(9000, 0), true, 0},
      {"version 0", LayersStream(0, 3), true, 0},
      {"negative count", LayersStream(9000, -2), true, 0},
      {"other signature", LayersStream(9000, 2, "VAZUZADLAYERZ"), true, 0},
      {"short head", [] {
         auto b = LayersStream(9000, 2);
         b.resize(24);
         return b;
       }(), true, 0},
  };
  for (const Case& c : cases) {
    TIEVazuzAdAnnot source(nullptr);
    Load(source, Tagged("IENVIEWANNOT", c.data));
    TMemoryStream stream;
    source.SaveToStream(&stream);
    EXPECT_EQ(stream.Size(), 4 + int64_t(c.data.size())) << c.what;
    stream.SetPosition(0);
    TIEVazuzAdAnnot back(nullptr);
    back.LoadFromStream(&stream);
    EXPECT_EQ(stream.Position(), stream.Size()) << c.what;
    EXPECT_EQ(back.HasVectorialObjects(), c.vector) << c.what;
    EXPECT_EQ(back.IsEmpty(), c.data.empty()) << c.what;
    if (!c.data.empty()) {
      EXPECT_EQ(back.SaveToBuffer(), Tagged(c.vector ? "VAZUZADANNOT" : "IENVIEWANNOT", c.data)) << c.what;
    }
    // The count of the layers block itself, before the stream took its kind away.
    EXPECT_EQ(source.ObjectsCount(), c.count) << c.what;
  }
}

TEST(VazuzAdAnnot, StreamThatEndsInsideTheBlockIsAReadError) {
  const std::vector<uint8_t> streams[] = {
      {1, 0},                      // count cut short
      {5, 0, 0, 0, 1, 2},          // promises 5, holds 2
      {0xFF, 0xFF, 0xFF, 0xFF},    // negative count
      {0xFF, 0xFF, 0xFF, 0x7F},    // two gigabytes promised
  };
  for (const auto& bytes : streams) {
    TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    TIEVazuzAdAnnot annot(nullptr);
    Load(annot, Tagged("VAZUZADANNOT", {1}));
    EXPECT_THROW(annot.LoadFromStream(&stream), EReadError);
    EXPECT_TRUE(annot.IsEmpty());
  }
}

TEST(VazuzAdAnnot, AssignCopiesDataAndKind) {
  TIEVazuzAdAnnot source(nullptr);
  Load(source, Tagged("IENVIEWANNOT", LayersStream(9000, 1)));
  TIEVazuzAdAnnot copy(nullptr);
  copy.Assign(&source);
  EXPECT_FALSE(copy.HasVectorialObjects());
  EXPECT_EQ(copy.SaveToBuffer(), source.SaveToBuffer());
  EXPECT_EQ(copy.ObjectsCount(), 1);
  copy.Clear();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_FALSE(copy.HasVectorialObjects());  // Clear keeps the kind
  EXPECT_FALSE(source.IsEmpty());
}

}  // namespace
