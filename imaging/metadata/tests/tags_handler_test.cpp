// The maker-note tag set: layouts, decoding, writing back, relocation and
// hostile notes.
#include "imaging/metadata/tags_handler.h"

#include "imaging/metadata/tiff_ifd_reader.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds a maker note: a prefix (signature, header), a directory in one byte
// order and the out-of-line values after it. Offsets are computed by the
// caller's rule from the value's position inside the note.
class NoteBuilder {
 public:
  NoteBuilder(std::string Prefix, bool LittleEndian) : fPrefix(std::move(Prefix)), fLE(LittleEndian) {}

  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;  // in the note's byte order
  };

  void Add(uint16_t Tag, uint16_t Type, uint32_t Count, std::vector<uint8_t> Value) {
    fEntries.push_back({Tag, Type, Count, std::move(Value)});
  }
  void AddShort(uint16_t Tag, uint16_t V) { Add(Tag, 3, 1, Bytes16(V)); }
  void AddRational(uint16_t Tag, uint32_t Num, uint32_t Den) {
    std::vector<uint8_t> v = Bytes32(Num);
    const std::vector<uint8_t> d = Bytes32(Den);
    v.insert(v.end(), d.begin(), d.end());
    Add(Tag, 5, 1, v);
  }
  void AddText(uint16_t Tag, const std::string& Text) {  // with its NUL
    std::vector<uint8_t> v(Text.begin(), Text.end());
    v.push_back(0);
    Add(Tag, 2, uint32_t(v.size()), v);
  }

  // OffsetOf maps a value's position inside the note to the stored offset.
  template <typename F>
  std::vector<uint8_t> Build(F OffsetOf, size_t DirectoryAt) const {
    std::vector<uint8_t> note(fPrefix.begin(), fPrefix.end());
    note.resize(DirectoryAt, 0);
    const size_t n = fEntries.size();
    Append(note, Bytes16(uint16_t(n)));
    size_t values = note.size() + 12 * n + 4;
    std::vector<uint8_t> data;
    for (const Entry& e : fEntries) {
      Append(note, Bytes16(e.tag));
      Append(note, Bytes16(e.type));
      Append(note, Bytes32(e.count));
      if (e.value.size() > 4) {
        Append(note, Bytes32(uint32_t(OffsetOf(values + data.size()))));
        data.insert(data.end(), e.value.begin(), e.value.end());
      } else {
        std::vector<uint8_t> v = e.value;
        v.resize(4, 0);
        Append(note, v);
      }
    }
    Append(note, Bytes32(0));
    note.insert(note.end(), data.begin(), data.end());
    return note;
  }

  std::vector<uint8_t> Bytes16(uint16_t v) const {
    return fLE ? std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)} : std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)};
  }
  std::vector<uint8_t> Bytes32(uint32_t v) const {
    std::vector<uint8_t> b(4);
    for (int i = 0; i < 4; ++i) b[fLE ? i : 3 - i] = uint8_t(v >> (8 * i));
    return b;
  }

 private:
  static void Append(std::vector<uint8_t>& To, const std::vector<uint8_t>& B) { To.insert(To.end(), B.begin(), B.end()); }

  std::string fPrefix;
  bool fLE;
  std::vector<Entry> fEntries;
};

std::string Sig(const char* S, size_t N) { return std::string(S, N); }

// The note placed at Position of a memory stream, the stream positioned there.
void Place(TMemoryStream& S, const std::vector<uint8_t>& Note, int64_t Position) {
  S.Clear();
  std::vector<uint8_t> pad(size_t(Position), 0xEE);
  S.WriteBuffer(pad.data(), Position);
  S.WriteBuffer(Note.data(), int64_t(Note.size()));
  S.SetPosition(Position);
}

std::vector<uint8_t> Written(TIETagsHandler& H, int64_t At = 0, uint32_t* Length = nullptr) {
  TMemoryStream out;
  std::vector<uint8_t> pad(size_t(At), 0);
  out.WriteBuffer(pad.data(), At);
  const uint32_t n = H.WriteToStream(&out, 0);
  if (Length != nullptr) *Length = n;
  return std::vector<uint8_t>(out.Bytes().begin() + At, out.Bytes().end());
}

TEST(TagsHandlerLayouts, KnownSignaturesAreFoundInTableOrder) {
  struct Case {
    std::string start;
    TIEEXIFMakerNoteBase base;
    TIEEXIFMakerNoteHeaderType header;
    TIEEXIFMakerNoteByteOrder order;
    size_t sigLength;
  } cases[] = {
      {Sig("SONY DSC \0\0\0", 12), iemnAbsolute, iemnNONE, ieboFromEXIF, 12},
      {Sig("Nikon\0\x02\x10\0\0MM", 12), iemnTIFFHeader, iemnTIFF, ieboFromTIFFHeader, 10},
      {Sig("QVC\0\0\0", 6), iemnAbsolute, iemnNONE, ieboBigEndian, 6},
      {"FUJIFILM\x0c\0\0\0", iemnTIFFHeader, iemnIFDOFFSET, ieboLittleEndian, 8},
      {Sig("OLYMP\0\x02\0", 8), iemnEXIFSegment, iemnNONE, ieboFromEXIF, 8},
      {Sig("Nikon\0\x02\0\0\0", 10), iemnTIFFHeader, iemnTIFF, ieboFromTIFFHeader, 10},
      {"Canon\x05\x00", iemnAbsolute, iemnNONE, ieboFromEXIF, 0},
  };
  for (const Case& c : cases) {
    const TIEEXIFMakerNoteDeviceInfo info =
        IEFindMakerNoteLayout(reinterpret_cast<const uint8_t*>(c.start.data()), int64_t(c.start.size()));
    EXPECT_EQ(info.base, c.base) << c.start;
    EXPECT_EQ(info.headerType, c.header) << c.start;
    EXPECT_EQ(info.byteOrder, c.order) << c.start;
    EXPECT_EQ(info.signature.size(), c.sigLength) << c.start;
  }
  EXPECT_EQ(IEKnownMakerNoteLayouts().size(), 12u);
}

TEST(TagsHandlerRead, FujifilmNoteDecodesAtItsOffsetAndWritesBack) {
  NoteBuilder b("FUJIFILM\x0c\0\0\0", true);
  b.AddShort(0x1000, 7);
  b.AddText(0x1001, "NORMAL");
  b.AddRational(0x1002, 3, 2);
  // Offsets count from the note's start.
  const std::vector<uint8_t> note = b.Build([](size_t at) { return at; }, 12);
  TMemoryStream s;
  Place(s, note, 40);
  TIETagsHandler h;
  ASSERT_TRUE(h.ReadFromStream(&s, int32_t(note.size()), false, 0, true));
  EXPECT_TRUE(h.LittleEndian());
  EXPECT_EQ(h.TagCount(), 3);
  EXPECT_EQ(h.GetInteger(0x1000), 7);
  EXPECT_EQ(h.GetString(0x1001), std::string("NORMAL\0", 7));
  EXPECT_DOUBLE_EQ(h.GetRational(0x1002, -1), 1.5);
  EXPECT_EQ(h.UnparsedDataLength(), int32_t(note.size()));

  const std::vector<uint8_t> out = Written(h, 100);
  ASSERT_GE(out.size(), 12u);
  EXPECT_EQ(std::memcmp(out.data(), "FUJIFILM\x0c\0\0\0", 12), 0);
  // Read back from the new place.
  TMemoryStream again;
  Place(again, out, 100);
  TIETagsHandler h2;
  ASSERT_TRUE(h2.ReadFromStream(&again, int32_t(out.size()), false, 0, true));
  EXPECT_EQ(h2.GetInteger(0x1000), 7);
  EXPECT_EQ(h2.GetString(0x1001), std::string("NORMAL\0", 7));
  EXPECT_DOUBLE_EQ(h2.GetRational(0x1002, -1), 1.5);
}

TEST(TagsHandlerRead, NikonNoteWithBigEndianHeaderKeepsItsOrder) {
  const std::string prefix = Sig("Nikon\0\x02\x10\0\0", 10) + Sig("MM\0\x2a\0\0\0\x08", 8);
  NoteBuilder b(prefix, false);
  b.AddShort(0x0002, 400);
  b.AddRational(0x0084, 180, 10);
  // Offsets count from the note's own TIFF header at byte 10.
  const std::vector<uint8_t> note = b.Build([](size_t at) { return at - 10; }, 18);
  TMemoryStream s;
  Place(s, note, 0);
  TIETagsHandler h;
  ASSERT_TRUE(h.ReadFromStream(&s, int32_t(note.size()), true, 0, true));
  EXPECT_FALSE(h.LittleEndian());
  EXPECT_EQ(h.GetInteger(0x0002), 400);
  EXPECT_DOUBLE_EQ(h.GetRational(0x0084, 0), 18.0);

  const std::vector<uint8_t> out = Written(h, 333);
  ASSERT_GE(out.size(), 18u);
  EXPECT_EQ(std::memcmp(out.data(), prefix.data(), 18), 0) << "big-endian header with PosIFD 8";
  TMemoryStream again;
  Place(again, out, 333);
  TIETagsHandler h2;
  ASSERT_TRUE(h2.ReadFromStream(&again, int32_t(out.size()), true, 0, true));
  EXPECT_EQ(h2.GetInteger(0x0002), 400);
  EXPECT_DOUBLE_EQ(h2.GetRational(0x0084, 0), 18.0);
}

TEST(TagsHandlerRead, BigEndianNoteOfABigEndianBlockReadsBackFromALittleEndianBlock) {
  // A note without a signature takes the EXIF block's order; ours are
  // written little-endian, so the note must be converted value by value.
  NoteBuilder b("", false);
  b.AddShort(0x0001, 0x1234);
  b.AddRational(0x0002, 1, 3);
  b.AddText(0x0003, "abc");
  b.Add(0x0004, 3, 4, {0, 1, 0, 2, 0, 3, 0, 4});  // four SHORTs, out of line
  const int64_t at = 64;
  const std::vector<uint8_t> note = b.Build([&](size_t pos) { return pos + size_t(at); }, 0);
  TMemoryStream s;
  Place(s, note, at);
  TIETagsHandler h;
  ASSERT_TRUE(h.ReadFromStream(&s, int32_t(note.size()), false, 0, true));
  EXPECT_EQ(h.GetInteger(1), 0x1234) << "SHORT held in a big-endian entry";
  EXPECT_NEAR(h.GetRational(2, 0), 1.0 / 3, 1e-12);
  EXPECT_EQ(h.GetString(3), std::string("abc\0", 4)) << "text keeps its NUL";
  EXPECT_EQ(h.GetIntegerIndexed(4, 3), 4);

  const int64_t to = 500;
  const std::vector<uint8_t> out = Written(h, to);
  TMemoryStream again;
  Place(again, out, to);
  TIETagsHandler h2;
  ASSERT_TRUE(h2.ReadFromStream(&again, int32_t(out.size()), true, 0, true));
  EXPECT_EQ(h2.GetInteger(1), 0x1234);
  EXPECT_NEAR(h2.GetRational(2, 0), 1.0 / 3, 1e-12);
  EXPECT_EQ(h2.GetString(3), std::string("abc\0", 4));
  EXPECT_EQ(h2.GetIntegerIndexed(4, 3), 4);
}

TEST(TagsHandlerRead, EveryLayoutReadsBackFromANewPlace) {
  // Offsets by layout: absolute stream positions, from the note's start, or
  // from the note's own header; each note read at 40, written at 300 and
  // read there again.
  enum Rule { kAbsolute, kFromStart, kFromHeader };
  struct Case {
    std::string prefix;
    size_t directoryAt;
    Rule rule;
    size_t headerAt;
    bool littleEndian;
  } cases[] = {
      {Sig("SONY DSC \0\0\0", 12), 12, kAbsolute, 0, true},
      {Sig("Panasonic\0\0\0", 12), 12, kAbsolute, 0, true},
      {Sig("Nikon\0\x01\0", 8), 8, kAbsolute, 0, true},
      {Sig("LEICA\0\0\0", 8), 8, kFromStart, 0, true},
      {Sig("OLYMP\0\x02\0", 8), 8, kAbsolute, 0, true},
      {Sig("QVC\0\0\0", 6), 6, kAbsolute, 0, false},
      {Sig("Nikon\0\x02\x11\0\0", 10) + Sig("II\x2a\0\x08\0\0\0", 8), 18, kFromHeader, 10, true},
      {"", 0, kAbsolute, 0, true},
  };
  for (const Case& c : cases) {
    NoteBuilder b(c.prefix, c.littleEndian);
    b.AddShort(0x0101, 31);
    b.AddText(0x0102, "firmware 1.0");
    b.AddRational(0x0103, 7, 2);
    const int64_t at = 40;
    const std::vector<uint8_t> note = b.Build(
        [&](size_t pos) {
          return c.rule == kAbsolute ? pos + size_t(at) : c.rule == kFromStart ? pos : pos - c.headerAt;
        },
        c.directoryAt);
    // The EXIF segment position passed is the note's own, as the metadata
    // reader does.
    auto readAt = [&](const std::vector<uint8_t>& Bytes, int64_t Where, TIETagsHandler& H) {
      TMemoryStream s;
      Place(s, Bytes, Where);
      ASSERT_TRUE(H.ReadFromStream(&s, int32_t(Bytes.size()), c.littleEndian, Where, true)) << c.prefix;
      EXPECT_EQ(H.GetInteger(0x0101), 31) << c.prefix << " at " << Where;
      EXPECT_EQ(H.GetString(0x0102), std::string("firmware 1.0\0", 13)) << c.prefix << " at " << Where;
      EXPECT_DOUBLE_EQ(H.GetRational(0x0103, 0), 3.5) << c.prefix << " at " << Where;
    };
    TIETagsHandler first;
    readAt(note, at, first);
    const std::vector<uint8_t> moved = Written(first, 300);
    ASSERT_GE(moved.size(), c.prefix.size());
    EXPECT_EQ(std::string(moved.begin(), moved.begin() + long(c.prefix.size())), c.prefix);
    TIETagsHandler second;
    readAt(moved, 300, second);
  }
}

TEST(TagsHandlerRead, HostileNotesFailCleanly) {
  struct Case {
    const char* name;
    uint16_t entries;
    bool clearOnFail;
    bool decoded;
    bool rawKept;
  } cases[] = {
      {"257 entries, default handling", 257, true, false, false},
      {"257 entries, raw kept", 257, false, false, true},
      {"256 entries", 256, true, true, true},
  };
  for (const Case& c : cases) {
    NoteBuilder b("", true);
    for (uint16_t i = 0; i < c.entries; ++i) b.AddShort(uint16_t(i + 1), i);
    const std::vector<uint8_t> note = b.Build([](size_t p) { return p; }, 0);
    TMemoryStream s;
    Place(s, note, 0);
    TIETagsHandler h;
    EXPECT_EQ(h.ReadFromStream(&s, int32_t(note.size()), true, 0, c.clearOnFail), c.decoded) << c.name;
    EXPECT_EQ(h.TagCount() > 0, c.decoded) << c.name;
    EXPECT_EQ(!h.UnparsedData().empty(), c.rawKept) << c.name;
  }
}

TEST(TagsHandlerRead, ValuesOutsideTheNoteKeepTheirTagWithCountZero) {
  NoteBuilder b("", true);
  b.AddText(0x10, "inside!");
  b.AddText(0x11, "outside");
  std::vector<uint8_t> note = b.Build([](size_t p) { return p; }, 0);
  // Point the second entry's offset far beyond the note.
  const size_t second = 2 + 12;
  note[second + 8] = 0xF0;
  note[second + 9] = 0xFF;
  TMemoryStream s;
  Place(s, note, 0);
  TIETagsHandler h;
  ASSERT_TRUE(h.ReadFromStream(&s, int32_t(note.size()), true, 0, true));
  EXPECT_EQ(h.GetString(0x10), std::string("inside!\0", 8));
  EXPECT_TRUE(h.TagExists(0x11));
  EXPECT_EQ(h.TagLength(0x11), 0);
  EXPECT_EQ(h.GetString(0x11), std::string());
}

TEST(TagsHandlerRead, ShortAndEmptyInputs) {
  TMemoryStream s;
  const uint8_t one[1] = {7};
  s.WriteBuffer(one, 1);
  s.SetPosition(0);
  TIETagsHandler h;
  EXPECT_FALSE(h.ReadFromStream(&s, 1, true, 0, true));
  EXPECT_TRUE(h.UnparsedData().empty());
  // A size beyond the stream reads what is there and fails quietly.
  s.SetPosition(0);
  EXPECT_FALSE(h.ReadFromStream(&s, 1 << 30, true, 0, false));
  EXPECT_EQ(h.TagCount(), 0);
  // Nothing decoded: nothing to write.
  TMemoryStream out;
  EXPECT_EQ(h.WriteToStream(&out, 0), 0u);
  EXPECT_EQ(out.Size(), 0);
}

TEST(TagsHandlerRead, RandomBytesNeverOverread) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> note(size_t(2 + rng() % 300));
    for (uint8_t& v : note) v = uint8_t(rng());
    // Start some with a known signature so every layout path is walked.
    if (round % 3 == 0) {
      const auto& layouts = IEKnownMakerNoteLayouts();
      const std::string& sig = layouts[size_t(round / 3) % layouts.size()].signature;
      std::copy(sig.begin(), sig.begin() + long(std::min(sig.size(), note.size())), note.begin());
    }
    TMemoryStream s;
    Place(s, note, 16);
    TIETagsHandler h;
    h.ReadFromStream(&s, int32_t(note.size()), round % 2 == 0, 16, round % 4 == 0);
    // Whatever the bytes, nothing decoded can be larger than the note: an
    // entry takes 12 bytes of it and a value lies inside it or is dropped.
    EXPECT_LE(size_t(h.TagCount()) * 12, note.size()) << "round " << round;
    for (int i = 0; i < 8; ++i) {
      for (const uint16_t tag : {uint16_t(rng()), uint16_t(i)}) {
        EXPECT_LE(h.GetString(tag).size(), note.size()) << "round " << round << " tag " << tag;
        EXPECT_LE(h.GetRawData(tag).size(), note.size()) << "round " << round << " tag " << tag;
        EXPECT_LE(size_t(std::max(h.TagLength(tag), 0)), note.size()) << "round " << round << " tag " << tag;
      }
      h.GetRational(uint16_t(i), 0);
    }
    TMemoryStream out;
    const uint32_t written = h.WriteToStream(&out, 0);
    EXPECT_LE(written, 65000u) << "round " << round;
    if (written > 0) EXPECT_EQ(int64_t(written), out.Size()) << "round " << round;
  }
}

TEST(TagsHandlerWrite, TooLongNoteIsDropped) {
  NoteBuilder b("", true);
  b.Add(0x20, 7, 70000, std::vector<uint8_t>(70000, 0x55));
  const std::vector<uint8_t> note = b.Build([](size_t p) { return p; }, 0);
  TMemoryStream s;
  Place(s, note, 0);
  TIETagsHandler h;
  ASSERT_TRUE(h.ReadFromStream(&s, int32_t(note.size()), true, 0, true));
  TMemoryStream out;
  const uint8_t lead[3] = {1, 2, 3};
  out.WriteBuffer(lead, 3);
  EXPECT_EQ(h.WriteToStream(&out, 0), 0u);
  EXPECT_EQ(out.Position(), 3);
}

TEST(TagsHandlerAssign, CopyIsIndependent) {
  NoteBuilder b("", true);
  b.AddText(1, "camera");
  const std::vector<uint8_t> note = b.Build([](size_t p) { return p; }, 0);
  TMemoryStream s;
  Place(s, note, 0);
  TIETagsHandler a;
  ASSERT_TRUE(a.ReadFromStream(&s, int32_t(note.size()), true, 0, true));
  TIETagsHandler c;
  c.Assign(&a);
  a.Clear();
  EXPECT_EQ(c.GetString(1), std::string("camera\0", 7));
  EXPECT_EQ(c.UnparsedData(), note);
  EXPECT_EQ(a.TagCount(), 0);
}

TEST(TagsHandlerRelocator, MovesOutOfLineOffsetsOnly) {
  // Offsets 200 and 300 are absolute stream positions; the SHORT stays.
  TMemoryStream s;
  std::vector<uint8_t> buf(400, 0);
  auto put16 = [&](size_t at, uint16_t v) { buf[at] = uint8_t(v); buf[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) buf[at + size_t(i)] = uint8_t(v >> (8 * i)); };
  const size_t note = 50;
  put16(note, 3);
  put16(note + 2, 1), put16(note + 4, 5), put32(note + 6, 1), put32(note + 10, 200);
  put16(note + 14, 2), put16(note + 16, 7), put32(note + 18, 20), put32(note + 22, 300);
  put16(note + 26, 3), put16(note + 28, 3), put32(note + 30, 1), put32(note + 34, 42);
  s.WriteBuffer(buf.data(), int64_t(buf.size()));
  s.SetPosition(17);
  TIETagsHandlerRelocator r(&s, int64_t(note), 100, true);
  r.Relocate();
  EXPECT_EQ(s.Position(), 17);
  const uint8_t* m = s.Memory();
  auto get32 = [&](size_t at) { return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24; };
  EXPECT_EQ(get32(note + 10), 300u);
  EXPECT_EQ(get32(note + 22), 400u);
  EXPECT_EQ(get32(note + 34), 42u);
}

TEST(TagsHandlerRelocator, NotesCountingFromTheirOwnHeaderStayAsTheyAre) {
  // A Nikon note's offsets count from its own TIFF header, which moves with
  // the note: relocating them would break the note.
  const std::string prefix = Sig("Nikon\0\x02\x10\0\0", 10) + Sig("II\x2a\0\x08\0\0\0", 8);
  NoteBuilder b(prefix, true);
  b.AddText(0x0001, "lens name");
  const std::vector<uint8_t> note = b.Build([](size_t at) { return at - 10; }, 18);
  TMemoryStream s;
  Place(s, note, 20);
  TIETagsHandlerRelocator r(&s, 20, 1000, true);
  r.Relocate();
  EXPECT_EQ(std::vector<uint8_t>(s.Memory() + 20, s.Memory() + 20 + note.size()), note);
  s.SetPosition(20);
  TIETagsHandler h;
  ASSERT_TRUE(h.ReadFromStream(&s, int32_t(note.size()), true, 0, true));
  EXPECT_EQ(h.GetString(1), std::string("lens name\0", 10));
}

}  // namespace
