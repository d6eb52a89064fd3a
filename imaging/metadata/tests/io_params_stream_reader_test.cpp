// The parameter stream as read: direct stores, the transfer syntax, streams
// that follow one another, refusals that leave the target untouched, the
// EXIF block through the TIFF codec's hook, and the fuzzing seeds.
#include "imaging/metadata/io_params_stream.h"

#include "imaging/metadata/tests/io_params_stream_samples.h"

#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/iptc_record_list.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/stream_layouts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace params_stream_test;

TEST(IOParamsStreamReading, SharedFieldsAreStoredApartWithoutFanOut) {
  TIOParams source;
  source.SetImageIndex(int32_t(0x51A11EE1));
  source.SetDpiX(int32_t(0x0D910D91));
  Bytes bytes = Saved(source);
  // The first copy of the index is ImageIndex; the next ones belong to the
  // TIFF, GIF, ICO and CUR fields in that order.
  size_t at = Find32(bytes, 0x51A11EE1);
  const int32_t values[] = {21, 22, 23, 24};
  for (int32_t value : values) {
    at = Find32(bytes, 0x51A11EE1, at + 4);
    Patch32(bytes, at, uint32_t(value));
  }
  // A resolution of 1 is stored as it is, not replaced by the default.
  Patch32(bytes, Find32(bytes, 0x0D910D91), 1);
  TIOParams loaded;
  Load(loaded, bytes);
  EXPECT_EQ(loaded.ImageIndex(), int32_t(0x51A11EE1));
  EXPECT_EQ(loaded.TIFF_ImageIndex(), 21);
  EXPECT_EQ(loaded.GIF_ImageIndex(), 22);
  EXPECT_EQ(loaded.ICO_ImageIndex(), 23);
  EXPECT_EQ(loaded.CUR_ImageIndex(), 24);
  EXPECT_EQ(loaded.DpiX(), 1);
}

// The compression byte reaches the tag list's transfer syntax, unless the
// list names one the record has no name for: that one is kept.
TEST(IOParamsStreamReading, CompressionReachesTheTransferSyntaxItKnows) {
  struct Case {
    const char* StoredUID;  // null: no transfer syntax tag
    TIEDicomCompression Compression;
    const char* ExpectedUID;
    TIEDicomCompression Expected;
  };
  const Case cases[] = {
      {nullptr, iedcRLE, "1.2.840.10008.1.2.5", iedcRLE},
      // The list's own syntax is what the record reports, and so what it writes.
      {"1.2.840.10008.1.2.1", iedcRLE, "1.2.840.10008.1.2.1", iedcUncompressed},
      {"1.2.840.10008.1.2.4.80", iedcJPEG, "1.2.840.10008.1.2.4.80", iedcJPEG},  // JPEG-LS
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ExpectedUID);
    TIOParams source;
    source.SetDICOM_Compression(c.Compression);
    TIEDicomTags* tags = source.DICOM_Tags();
    tags->DeleteTag(0x0002, 0x0010, true);
    if (c.StoredUID != nullptr) tags->SetTagString(0x0002, 0x0010, QString::fromLatin1(c.StoredUID), true);
    Bytes bytes = Saved(source);
    TIOParams loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.DICOM_Tags()->GetTagString(0x0002, 0x0010).trimmed(), QString::fromLatin1(c.ExpectedUID));
    EXPECT_EQ(loaded.DICOM_Compression(), c.Expected);
    const Bytes again = Saved(loaded);
    TIOParams twice;
    Load(twice, again);
    EXPECT_EQ(Saved(twice), again);
  }
  // Before version 50 no compression is stored: a list without a syntax
  // takes the target's, as a list the record makes itself does.
  TIOParams old;
  old.DICOM_Tags()->DeleteTag(0x0002, 0x0010, true);
  TIOParams target;
  target.SetDICOM_Compression(iedcJPEG2000);
  Load(target, SavedVersion(old, 44));
  EXPECT_EQ(target.DICOM_Tags()->GetTagString(0x0002, 0x0010).trimmed(), QStringLiteral("1.2.840.10008.1.2.4.91"));
}

TEST(IOParamsStreamReading, RecordsFollowOneAnotherInOneStream) {
  TIOParams first, second;
  first.FileType = 3;
  second.FileType = 8;
  second.Filename = QStringLiteral("second.png");
  TMemoryStream stream;
  first.SaveToStream(&stream);
  const int64_t boundary = stream.Position();
  second.SaveToStream(&stream);
  stream.SetPosition(0);
  TIOParams a, b;
  a.LoadFromStream(&stream, true);
  EXPECT_EQ(stream.Position(), boundary);
  b.LoadFromStream(&stream, true);
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(a.FileType, 3);
  EXPECT_EQ(b.FileType, 8);
  EXPECT_EQ(b.Filename, QStringLiteral("second.png"));
}

TEST(IOParamsStreamReading, WithoutTheMagicCheckTheStreamBeginsAtTheVersion) {
  TIOParams source;
  source.FileType = 5;
  const Bytes bytes = Saved(source);
  TIOParams loaded;
  Load(loaded, Bytes(bytes.begin() + 19, bytes.end()), false);
  EXPECT_EQ(loaded.FileType, 5);
}

TEST(IOParamsStreamRefusal, UnknownVersionsAreRefused) {
  TIOParams source;
  EXPECT_THROW(IESaveIOParamsStreamVersion(source, nullptr, 13201), EIEException);
  Bytes bytes = Saved(source);
  for (uint32_t version : {13201u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(version);
    Patch32(bytes, 19, version);
    TIOParams target;
    target.FileType = 6;
    try {
      Load(target, bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(kIOParamsStreamInvalidMessage));
    }
    EXPECT_EQ(target.FileType, 6);
  }
}

// ---- Refusals ---------------------------------------------------------------------------

TEST(IOParamsStreamRefusal, WrongMagicRaisesItsFixedMessage) {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00,
                      0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  Bytes otherLetters = {15, 0, 0, 0};
  for (char c : std::string("IEIOPARAMSMAGIX")) otherLetters.push_back(uint8_t(c));
  otherLetters.resize(otherLetters.size() + 4);
  for (const Bytes* bytes : std::initializer_list<const Bytes*>{&jpeg, &otherLetters}) {
    TIOParams target;
    target.FileType = 12;
    TReadOnlyMemoryStream stream(bytes->data(), int64_t(bytes->size()));
    try {
      target.LoadFromStream(&stream, true);
      ADD_FAILURE() << "loaded";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid TIOParams stream. Do not use TIOParams.LoadFromStream or "
                                            "LoadFromFile to load parameters from image files"));
    }
    EXPECT_EQ(target.FileType, 12);
  }
}

// A witness record whose bytes must not change when a load is refused.
class IOParamsStreamWitness : public ::testing::Test {
 protected:
  void SetUp() override {
    Fill(source);
    bytes = Saved(source);
    witness.FileType = 17;
    witness.Filename = QStringLiteral("witness");
    witness.IPTC_Info()->AddStringItem(2, 120, "kept caption");
    before = Saved(witness);
  }
  void ExpectWitnessUnchanged() { EXPECT_EQ(Saved(witness), before); }

  TIOParams source;
  Bytes bytes;
  TIOParams witness;
  Bytes before;
};

TEST_F(IOParamsStreamWitness, TruncatedAtEveryLengthFailsCleanly) {
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes cut = Prefix(bytes, length);
    TReadOnlyMemoryStream stream(cut.data(), int64_t(cut.size()));
    if (length < 19)
      EXPECT_THROW(witness.LoadFromStream(&stream, true), EIEException);
    else
      EXPECT_THROW(witness.LoadFromStream(&stream, true), EReadError);
    if (length % 97 == 0) ExpectWitnessUnchanged();
  }
  ExpectWitnessUnchanged();
}

TEST_F(IOParamsStreamWitness, LyingCountsAndValuesAreRefused) {
  // Sentinels placed in the field just before the one to corrupt.
  source.SetDpiY(0x0BADF00D);             // then ColorMapCount
  source.TIFF_PlanarConf = 0x0BADF11D;   // after TIFF_PhotometInterpret
  source.TIFF_YPos = 0x0BADF22D;         // then TIFF_DocumentName's count
  source.TIFF_StripCount = 0x0BADF33D;   // then two bytes, then the resources' count
  source.PNG_Compression = 0x0BADF44D;   // then the two PNG text lists
  source.PDF_Compression = ioPDF_JPEG;
  const Bytes good = Saved(source);

  struct Case {
    const char* Name;
    std::function<void(Bytes&)> Corrupt;
  };
  const Case cases[] = {
      {"palette beyond the stream", [](Bytes& b) { Patch32(b, Find32(b, 0x0BADF00D) + 4, 60000); }},
      {"palette beyond any format", [](Bytes& b) { Patch32(b, Find32(b, 0x0BADF00D) + 4, 65537); }},
      {"photometric beyond its type", [](Bytes& b) { b[Find32(b, 0x0BADF11D) - 1] = 8; }},
      {"text longer than the stream", [](Bytes& b) { Patch32(b, Find32(b, 0x0BADF22D) + 4, 0x7FFFFFFF); }},
      {"negative text length", [](Bytes& b) { Patch32(b, Find32(b, 0x0BADF22D) + 4, 0xFFFFFFFF); }},
      {"resources longer than the stream", [](Bytes& b) { Patch32(b, Find32(b, 0x0BADF33D) + 6, 0x7FFFFFF0); }},
      {"text list count beyond the stream", [](Bytes& b) { Patch32(b, Find32(b, 0x0BADF44D) + 4, 0x40000000); }},
      {"marker longer than the stream",
       [](Bytes& b) { Patch32(b, FindText(b, "MARKERSENTINEL") - 4, 0x10000000); }},
      {"negative marker length", [](Bytes& b) { Patch32(b, FindText(b, "MARKERSENTINEL") - 4, 0xFFFFFFFE); }},
      {"marker count beyond the entries",
       [](Bytes& b) { Patch32(b, FindText(b, "MARKERSENTINEL") - 9, 1000); }},
      {"PDF compression beyond its type",
       [](Bytes& b) {
         // PDF_Compression is the byte right before the first PDF text.
         const size_t title = FindText(b, std::string("T\0\xEF\0t\0l\0e\0", 10));
         b[title - 4 - 1] = 6;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes bad = good;
    c.Corrupt(bad);
    ASSERT_NE(bad, good);
    TReadOnlyMemoryStream stream(bad.data(), int64_t(bad.size()));
    EXPECT_THROW(witness.LoadFromStream(&stream, true), EReadError);
    ExpectWitnessUnchanged();
  }
}

// DICOM item lists nest no deeper than the tag list itself accepts.
TEST_F(IOParamsStreamWitness, DicomNestingIsLimited) {
  TIOParams plain;
  plain.PNG_Compression = int32_t(0x0BADF55D);
  const Bytes good = Saved(plain);
  const size_t tagsAt = Find32(good, 0x0BADF55D) + 4 + 4 + 4;  // past the two empty PNG text lists
  TMemoryStream tags;
  plain.DICOM_Tags()->SaveToStream(&tags);

  // Depth levels of one sequence tag holding one item list each.
  auto nested = [](int Depth) {
    Bytes block;
    for (int level = 0; level < Depth; ++level) {
      block.push_back(3);  // version
      const Bytes one = LE32(1);
      block.insert(block.end(), one.begin(), one.end());
      Bytes header(32, 0);
      header[0] = 0x08;
      header[4] = dvSQ;
      block.insert(block.end(), header.begin(), header.end());
      block.insert(block.end(), one.begin(), one.end());  // one item list
    }
    block.push_back(0);  // the innermost list is empty
    return block;
  };
  auto splice = [&](const Bytes& Block) {
    Bytes b(good.begin(), good.begin() + tagsAt);
    b.insert(b.end(), Block.begin(), Block.end());
    b.insert(b.end(), good.begin() + tagsAt + tags.Size(), good.end());
    return b;
  };

  TIOParams loaded;
  Load(loaded, splice(nested(100)));
  ASSERT_NE(loaded.DICOM_TagsOrNull(), nullptr);

  const Bytes deep = splice(nested(200));
  TReadOnlyMemoryStream stream(deep.data(), int64_t(deep.size()));
  EXPECT_THROW(witness.LoadFromStream(&stream, true), EReadError);
  ExpectWitnessUnchanged();
}

// ---- The EXIF block ------------------------------------------------------------------------

// The block is the record's tags as a TIFF, read into a fresh record at
// its own first page; its EXIF group then replaces the target's.
TEST(IOParamsStreamExifBlock, BlockReplacesTheTargetsExifGroup) {
  TIOParams source;
  source.EXIF_HasEXIFData = true;
  source.EXIF_Make = "Nikon";
  source.SetEXIF_FNumber(2.8);
  source.SetImageIndex(3);
  const Bytes bytes = Saved(source);
  const ExifBlockSpan block = FindExifBlock(bytes);
  ASSERT_GT(block.End, block.At + 8);
  EXPECT_EQ(Bytes(bytes.begin() + block.At + 4, bytes.begin() + block.At + 8), (Bytes{'I', 'I', 42, 0}));

  TIOParams target;
  target.EXIF_Model = "stale model";
  Load(target, bytes);
  EXPECT_EQ(target.EXIF_Make, "Nikon");
  EXPECT_EQ(target.EXIF_Model, "");
  EXPECT_TRUE(target.EXIF_HasEXIFData);
  EXPECT_EQ(target.EXIF_FNumber(), 2.8);
  EXPECT_EQ(target.TIFF_ImageIndex(), 3);  // the later fields still win
  EXPECT_TRUE(target.ContainsInfo().Contains(ierEXIF));
}

// A block whose directory lies outside it reads as a block without tags:
// the record's other fields load as stored.
TEST(IOParamsStreamExifBlock, ABlockWithoutItsDirectoryLeavesTheOtherFields) {
  TIOParams source;
  source.EXIF_HasEXIFData = true;
  source.EXIF_Make = "Nikon";
  source.FileType = 3;
  Bytes bytes = Saved(source);
  const ExifBlockSpan block = FindExifBlock(bytes);
  ASSERT_GT(block.End, block.At + 12);
  Patch32(bytes, block.At + 8, 0x7FFFFFF0);  // the first directory's offset
  TIOParams target;
  target.EXIF_Model = "stale model";
  Load(target, bytes);
  EXPECT_EQ(target.FileType, 3);
  EXPECT_EQ(target.EXIF_Make, "");
  EXPECT_EQ(target.EXIF_Model, "");
  EXPECT_FALSE(target.EXIF_HasEXIFData);
}

// ---- Fuzzing seeds ----------------------------------------------------------------------

const String kSeedFolder = QDir::cleanPath(QStringLiteral(IE_TEST_DATA_DIR "/../../../../fuzz/seeds/io_params_stream"));

struct Seed {
  const char* Name;
  int32_t Version;
  bool Filled;
};
const Seed kSeeds[] = {
    {"fresh_13200.bin", 13200, false}, {"filled_13200.bin", 13200, true}, {"filled_101.bin", 101, true},
    {"filled_100.bin", 100, true},     {"filled_44.bin", 44, true},       {"filled_0.bin", 0, true},
};

// Writes the seed files; run by hand with --gtest_also_run_disabled_tests
// after a change of the layout.
TEST(IOParamsStreamSeeds, DISABLED_WriteSeeds) {
  QDir().mkpath(kSeedFolder);
  for (const Seed& seed : kSeeds) {
    TIOParams p;
    if (seed.Filled) {
      Fill(p);
      // A small output profile keeps the seeds small.
      LoadProfileBytes(p.OutputICCProfile(), "out");
    } else {
      p.OutputICCProfile()->Clear();
    }
    const Bytes bytes = SavedVersion(p, seed.Version);
    QFile file(kSeedFolder + u'/' + QString::fromLatin1(seed.Name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  }
}

// The committed seeds are streams the reader takes whole.
TEST(IOParamsStreamSeeds, CommittedSeedsLoad) {
  for (const Seed& seed : kSeeds) {
    SCOPED_TRACE(seed.Name);
    QFile file(kSeedFolder + u'/' + QString::fromLatin1(seed.Name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const Bytes bytes(data.begin(), data.end());
    TIOParams loaded;
    Load(loaded, bytes);
    EXPECT_EQ(SavedVersion(loaded, seed.Version), bytes);
  }
}

}  // namespace
