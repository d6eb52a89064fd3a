// The shared directory walk: what one directory and a chain of them read as
// when the file is damaged, and that the directory reader, the page handler
// and the page rewrite all follow the same rules.
#include "imaging/metadata/tiff_directory_walk.h"

#include "imaging/metadata/io_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/tiff/tests/tiff_bytes_builder.h"
#include "imaging/tiff/tests/tiff_write_test_support.h"
#include "imaging/metadata/tiff_ifd_reader.h"
#include "imaging/tiff/tiff_page_handler.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/metadata/tiff_tags.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

void Put16LE(TBytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

void Put32LE(TBytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A little-endian classic TIFF whose first directory (at 8) holds Entries
// SHORT entries 256, 257, ... and links to 0.
TBytes OneDirectory(uint16_t Entries) {
  TiffBytesBuilder b(true);
  for (uint16_t i = 0; i < Entries; ++i) b.Short(0, uint16_t(256 + i), {uint16_t(10 + i)});
  return b.Build();
}

size_t LinkAt(uint16_t Entries) { return 8 + 2 + 12 * size_t(Entries); }

struct TWalkCase {
  const char* Name;
  std::function<TBytes()> Make;
  // What the first directory reads as.
  bool IsDirectory;
  uint64_t WholeEntries;
  bool CutOff;
  int64_t Next;
  // Directories the chain from 8 visits.
  int32_t ChainLength;
};

const TWalkCase kWalkCases[] = {
    {"Whole", [] { return OneDirectory(3); }, true, 3, false, 0, 1},
    {"TableCutOffKeepsTheWholeEntries",
     [] {
       TBytes d = OneDirectory(3);
       Put16LE(d, 8, 60000);  // claims 60000 entries; three are there, then the file ends
       d.resize(LinkAt(3));
       return d;
     },
     true, 3, true, -1, 1},
    {"HalfAnEntryIsNotAnEntry",
     [] {
       TBytes d = OneDirectory(3);
       d.resize(LinkAt(3) - 18);
       return d;
     },
     true, 1, true, -1, 1},
    {"LinkCutOff",
     [] {
       TBytes d = OneDirectory(2);
       d.resize(LinkAt(2) + 2);
       return d;
     },
     true, 2, false, -1, 1},
    {"CountOutsideTheStream",
     [] {
       TBytes d = OneDirectory(1);
       d.resize(9);  // one byte of the count
       return d;
     },
     false, 0, false, -1, 0},
    {"SelfLoop",
     [] {
       TBytes d = OneDirectory(2);
       Put32LE(d, LinkAt(2), 8);
       return d;
     },
     true, 2, false, 8, 1},
    {"LinkIntoTheHeader",
     [] {
       TBytes d = OneDirectory(2);
       Put32LE(d, LinkAt(2), 2);
       return d;
     },
     true, 2, false, 2, 1},
    {"LinkPastTheEnd",
     [] {
       TBytes d = OneDirectory(2);
       Put32LE(d, LinkAt(2), 0x7FFFFFF0u);
       return d;
     },
     true, 2, false, 0x7FFFFFF0, 1},
    {"TwoDirectoriesLoopingBack",
     [] {
       TBytes d = OneDirectory(1);
       const size_t second = d.size();
       Put32LE(d, LinkAt(1), uint32_t(second));
       d.resize(second + 2 + 12 + 4, 0);
       Put16LE(d, second, 1);
       Put16LE(d, second + 2, 300);
       Put32LE(d, second + 2 + 12, 8);  // back to the first
       return d;
     },
     true, 1, false, -2, 2},
};

class DirectoryWalkTest : public ::testing::TestWithParam<TWalkCase> {};

TEST_P(DirectoryWalkTest, ReadsAsTheRulesSay) {
  const TWalkCase& c = GetParam();
  const TBytes bytes = c.Make();
  TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
  const TTIFFDirectoryStream source(&s, 0, true);
  TTIFFDirectory dir;
  ASSERT_EQ(source.ReadDirectory(8, dir), c.IsDirectory);
  if (c.IsDirectory) {
    EXPECT_EQ(dir.WholeEntries, c.WholeEntries);
    EXPECT_EQ(dir.CutOff, c.CutOff);
    if (c.Next != -2) {
      EXPECT_EQ(dir.Next, c.Next);
    }
    const std::vector<TTIFFRawEntry> entries = source.ReadClassicEntries(dir);
    ASSERT_EQ(entries.size(), c.WholeEntries);
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].Tag, 256 + i);
      EXPECT_EQ(entries[i].Type, ttShort);
      EXPECT_EQ(entries[i].Value[0], 10 + i);
    }
  }
  TTIFFDirectoryChain chain(source, 8);
  int32_t visited = 0;
  while (chain.Next(dir)) ++visited;
  EXPECT_EQ(visited, c.ChainLength);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryWalkTest, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DirectoryWalkTest, ChainOfEmptyDirectoriesThatLoopsEnds) {
  // Eight empty directories at 8, 14, ... each linking to the next, the last
  // back to the first.
  TBytes d(8 + 8 * 6, 0);
  std::memcpy(d.data(), "II*\0\x08\0\0\0", 8);
  for (uint32_t k = 0; k < 8; ++k) Put32LE(d, 8 + 6 * k + 2, k == 7 ? 8 : 8 + 6 * (k + 1));
  TReadOnlyMemoryStream s(d.data(), int64_t(d.size()));
  const TTIFFDirectoryStream source(&s, 0, true);
  TTIFFDirectoryChain chain(source, 8);
  TTIFFDirectory dir;
  int32_t visited = 0;
  while (chain.Next(dir)) ++visited;
  EXPECT_EQ(visited, 8);
}

TEST(DirectoryWalkTest, BigTIFFCountTheStreamCannotHoldIsCutToWhatIsThere) {
  TBytes d(16 + 8 + 20 + 8, 0);
  std::memcpy(d.data(), "II+\0\x08\0\0\0\x10\0\0\0\0\0\0\0", 16);
  const uint64_t huge = 1ull << 60;
  for (int i = 0; i < 8; ++i) d[size_t(16 + i)] = uint8_t(huge >> (8 * i));
  Put16LE(d, 24, 256);
  TReadOnlyMemoryStream s(d.data(), int64_t(d.size()));
  const TTIFFDirectoryStream source(&s, 0, true, true);
  TTIFFDirectory dir;
  ASSERT_TRUE(source.ReadDirectory(16, dir));
  EXPECT_EQ(dir.DeclaredCount, huge);
  EXPECT_EQ(dir.WholeEntries, 1u);
  EXPECT_TRUE(dir.CutOff);
  EXPECT_EQ(source.ReadEntries(dir, 1000).size(), 20u);
}

// ---- The three walkers agree ----

TBytes RoundTripThroughPageDeletion(const TBytes& In) {
  TMemoryStream s;
  s.WriteBuffer(In.data(), int64_t(In.size()));
  s.SetPosition(0);
  EXPECT_EQ(TIFFDeletePageStream(&s, 5), 1);
  TBytes out(size_t(s.Size()));
  s.SetPosition(0);
  s.ReadBuffer(out.data(), int64_t(out.size()));
  return out;
}

TEST(DirectoryWalkersAgree, CutOffDirectoryKeepsItsWholeEntriesEverywhere) {
  TBytes d = OneDirectory(4);
  Put16LE(d, 8, 9);
  d.resize(LinkAt(4));

  TReadOnlyMemoryStream s(d.data(), int64_t(d.size()));
  TIETIFFIFDReader reader;
  reader.Stream = &s;
  int32_t count = 0;
  ASSERT_TRUE(reader.ReadIFD(0, 8, count));
  EXPECT_EQ(reader.NumTags, 4);
  EXPECT_EQ(reader.ReadInteger(259), 13);

  TReadOnlyMemoryStream h(d.data(), int64_t(d.size()));
  TIETIFFHandler handler(&h);
  ASSERT_EQ(handler.PageCount(), 1);
  EXPECT_EQ(handler.GetTagsCount(0), 4);

  // The rewrite keeps the page too, now whole and properly ended.
  const TBytes rewritten = RoundTripThroughPageDeletion(d);
  TReadOnlyMemoryStream r(rewritten.data(), int64_t(rewritten.size()));
  TIETIFFHandler back(&r);
  ASSERT_EQ(back.PageCount(), 1);
  EXPECT_EQ(back.GetTagsCount(0), 4);
  EXPECT_EQ(back.GetInteger(0, back.FindTag(0, 259), 0), 13);
}

TEST(DirectoryWalkersAgree, PageInsertionRefusesAChainItCannotLinkTo) {
  // The insertion needs the last directory's link; a cut-off directory has
  // none, so the stream is left as it was.
  TBytes d = OneDirectory(4);
  Put16LE(d, 8, 9);
  d.resize(LinkAt(4));
  TMemoryStream s;
  s.WriteBuffer(d.data(), int64_t(d.size()));
  s.SetPosition(0);
  auto bmp = tiffwrite_test::Gradient(4, 4);
  TIOParams params;
  params.SetTIFF_ImageIndex(1);
  bool aborted = false;
  TProgressRec progress = ProgressInitAbortOnly(aborted, true);
  EXPECT_EQ(SaveTIFFStream(&s, true, bmp.get(), &params, progress), 0);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(s.Bytes(), d);
}

// How many EXIF directories hang one below the other under the first page,
// followed with the directory reader.
int ExifDepth(const TBytes& Tiff) {
  TReadOnlyMemoryStream s(Tiff.data(), int64_t(Tiff.size()));
  TIETIFFIFDReader reader;
  reader.Stream = &s;
  int32_t count = 0;
  const int64_t first = int64_t(Tiff[4]) | int64_t(Tiff[5]) << 8 | int64_t(Tiff[6]) << 16 | int64_t(Tiff[7]) << 24;
  if (!reader.ReadIFD(0, first, count)) return -1;
  int depth = 0;
  for (int64_t at = reader.ReadInteger(kTagExifIFD, 0, 0); at > 0 && depth < 20;
       at = reader.ReadInteger(kTagExifIFD, 0, 0)) {
    if (!reader.ReadIFD(0, at, count)) break;
    ++depth;
  }
  return depth;
}

TBytes Written(TIETIFFHandler& Handler) {
  TMemoryStream m;
  Handler.WriteStream(&m);
  return m.Bytes();
}

TEST(DirectoryWalkersAgree, SubDirectoriesNestToTheSameDepth) {
  // Page -> EXIF -> EXIF -> ... seven levels deep.
  TiffBytesBuilder b(true);
  b.Short(0, 256, {1});
  int parent = 0;
  for (int level = 0; level < 7; ++level) {
    const int child = b.NewDirectory();
    b.Short(child, uint16_t(1000 + level), {uint16_t(level)});
    b.Link(parent, kTagExifIFD, child);
    parent = child;
  }
  const TBytes d = b.Build();
  ASSERT_EQ(ExifDepth(d), 7);

  TReadOnlyMemoryStream h(d.data(), int64_t(d.size()));
  TIETIFFHandler handler(&h);
  ASSERT_EQ(handler.PageCount(), 1);
  EXPECT_EQ(ExifDepth(Written(handler)), kMaxTIFFSubDirectoryDepth);

  EXPECT_EQ(ExifDepth(RoundTripThroughPageDeletion(d)), kMaxTIFFSubDirectoryDepth);
}

}  // namespace
