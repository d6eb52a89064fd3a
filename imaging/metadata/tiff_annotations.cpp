// Reading and writing the standard annotation buffer of TIFF tag 32932.
#include "imaging/metadata/tiff_annotations.h"

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/byte_reader.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

// The text scale that marks are kept at; a text written at another scale is
// brought to it on load.
constexpr uint32_t kTextScale = 7500;
// Resolution written into a picture mark's rotation block: the screen's
// logical pixels per inch, which sizes on this platform are counted in.
constexpr int32_t kSystemDpi = 96;

constexpr int32_t kBlockDefault = 2;
constexpr int32_t kBlockAttributes = 5;
constexpr int32_t kBlockNamed = 6;
constexpr int32_t kNamedBlockHeaderSize = 12;  // the size field written for named blocks
constexpr int32_t kRotationBlockSize = 56;
constexpr int32_t kTextHeaderSize = 16;

// A signed little-endian 32-bit field.
int32_t I32At(const TByteReader& R, size_t Offset) { return int32_t(R.LE32At(Offset)); }

void PutU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
void PutI32(uint8_t* p, int32_t v) { PutU32(p, uint32_t(v)); }

void AppendI32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  PutI32(b, v);
  out.insert(out.end(), b, b + 4);
}

void AppendBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

void AppendNamedBlock(std::vector<uint8_t>& out, int32_t blockType, std::string_view name, const void* data,
                      size_t size) {
  AppendI32(out, blockType);
  AppendI32(out, kNamedBlockHeaderSize);
  uint8_t padded[8] = {};
  std::memcpy(padded, name.data(), std::min<size_t>(name.size(), 8));
  AppendBytes(out, padded, 8);
  AppendI32(out, int32_t(size));
  AppendBytes(out, data, size);
}

void AppendNamedText(std::vector<uint8_t>& out, int32_t blockType, std::string_view name, const AnsiString& text) {
  AppendNamedBlock(out, blockType, name, text.c_str(), text.size() + 1);  // with its NUL
}

// The lfHeight of a text written at Scale, brought to the kept scale:
// -Trunc(-Trunc(h * (1000 / Scale)) * (7500 / 1000)) in double precision,
// held to the 32-bit range that the field has. A text at the kept scale is
// left alone: the two truncations would otherwise shrink heights that are no
// multiple of 7.5 on every load (151 to 150, 7 to 0).
int32_t ScaleFontHeight(int32_t Height, uint32_t Scale) {
  if (Scale == kTextScale) return Height;
  const double atThousand = std::trunc(double(Height) * (1000.0 / double(Scale)));
  const double result = -std::trunc(-atThousand * (double(kTextScale) / 1000.0));
  if (result >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (result <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(result);
}

// The named blocks of the mark being read; a later block of a name replaces
// the earlier one.
struct TPendingMark {
  OIAN_MARK_ATTRIBUTES attrib;
  std::optional<std::vector<TIEPoint>> points;
  std::optional<std::vector<uint8_t>> dib;
  std::optional<std::vector<uint8_t>> textBlock;
};

class TBufferReader {
 public:
  TBufferReader(const uint8_t* data, int32_t size) : fData(data), fSize(size), fBytes(data, size_t(size)) {}

  // Appends the marks to Objects; stops at the buffer's end or at the first
  // block that does not fit in it.
  void Read(std::vector<std::unique_ptr<TIEImagingObject>>& Objects) {
    if (fSize >= 8) {
      fIntegerFormat = I32At(fBytes, 4);
      fPos = 8;
      ReadBlocks(Objects);
    }
    Commit(Objects);
  }

 private:
  int32_t Left() const { return fSize - fPos; }

  void ReadBlocks(std::vector<std::unique_ptr<TIEImagingObject>>& Objects) {
    while (fPos < fSize) {
      if (Left() < 8) return;
      const int32_t type = I32At(fBytes, size_t(fPos));
      fPos += 8;  // type and size; the size field is not used
      switch (type) {
        case kBlockDefault:
          // Page-wide blocks belong to no mark: read past them.
          if (!ReadNamedBlock(nullptr)) return;
          break;
        case kBlockAttributes:
          Commit(Objects);
          if (Left() < OIAN_MARK_ATTRIBUTES::kSize) return;
          fPending.attrib.Decode(fData + fPos);
          fPos += OIAN_MARK_ATTRIBUTES::kSize;
          break;
        case kBlockNamed:
          if (!ReadNamedBlock(&fPending)) return;
          break;
        default:
          break;  // unknown block: nothing more is consumed
      }
    }
  }

  // False when the block's header or data runs past the buffer's end.
  bool ReadNamedBlock(TPendingMark* Mark) {
    const int32_t header = fIntegerFormat == 0 ? 16 : 12;
    if (Left() < header) return false;
    const uint8_t* nameBytes = fData + fPos;
    size_t nameLength = 0;
    while (nameLength < 8 && nameBytes[nameLength] != 0) ++nameLength;
    const std::string_view name(reinterpret_cast<const char*>(nameBytes), nameLength);
    const int32_t dataLength = I32At(fBytes, size_t(fPos) + 8);
    fPos += header;
    if (dataLength < 0 || dataLength > Left()) return false;
    const uint8_t* data = fData + fPos;
    fPos += dataLength;
    if (Mark) KeepNamedBlock(*Mark, name, data, dataLength);
    return true;
  }

  static void KeepNamedBlock(TPendingMark& Mark, std::string_view Name, const uint8_t* Data, int32_t Length) {
    const int32_t type = Mark.attrib.uType;
    if (Name == "OiAnoDat") {
      if (type == ieanStraightLine || type == ieanFreehandLine) Mark.points = ReadPoints(Data, Length);
      // The rotation block of other marks is rewritten on save: nothing to keep.
    } else if (Name == "OiDIB") {
      Mark.dib.emplace(Data, Data + Length);
    } else if (Name == "OiAnText") {
      Mark.textBlock.emplace(Data, Data + Length);
    }
  }

  // Maximum count, count n and n points; points that the block cannot hold
  // are none at all.
  static std::vector<TIEPoint> ReadPoints(const uint8_t* Data, int32_t Length) {
    std::vector<TIEPoint> points;
    if (Length < 8) return points;
    const TByteReader block(Data, size_t(Length));
    const int32_t n = I32At(block, 4);
    if (n <= 0 || n > (Length - 8) / 8) return points;
    points.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      const size_t at = 8 + size_t(i) * 8;
      points[size_t(i)] = TIEPoint(I32At(block, at), I32At(block, at + 4));
    }
    return points;
  }

  void Commit(std::vector<std::unique_ptr<TIEImagingObject>>& Objects) {
    TPendingMark mark = std::move(fPending);
    fPending = TPendingMark{};
    const int32_t type = mark.attrib.uType;
    if (type <= 0) return;
    auto object = std::make_unique<TIEImagingObject>();
    object->attrib = mark.attrib;
    if (type == ieanImageEmbedded && mark.dib) {
      object->dib = std::move(*mark.dib);
    } else if ((type == ieanStraightLine || type == ieanFreehandLine) && mark.points) {
      object->points = std::move(*mark.points);
    } else if (type >= ieanTypedText && type <= ieanAttachANote && mark.textBlock &&
               mark.textBlock->size() >= size_t(kTextHeaderSize)) {
      const std::vector<uint8_t>& block = *mark.textBlock;
      uint32_t scale = TByteReader(block).LE32At(8);
      if (scale == 0) scale = kTextScale;
      // The text ends at its NUL, or at the block's end when it has none.
      const auto* first = reinterpret_cast<const char*>(block.data()) + kTextHeaderSize;
      const size_t room = block.size() - size_t(kTextHeaderSize);
      object->text = AnsiString(first, strnlen(first, room));
      object->attrib.lfFont.lfHeight = ScaleFontHeight(object->attrib.lfFont.lfHeight, scale);
    }
    Objects.push_back(std::move(object));
  }

  const uint8_t* fData;
  int32_t fSize;
  TByteReader fBytes;
  int32_t fPos = 0;
  int32_t fIntegerFormat = 1;
  TPendingMark fPending;
};

}  // namespace

// ---- OIAN_MARK_ATTRIBUTES ----

void OIAN_MARK_ATTRIBUTES::Decode(const uint8_t* b) {
  auto color = [](const uint8_t* p) { return TIEAnnotColor{p[0], p[1], p[2], p[3]}; };
  const TByteReader r(b, kSize);
  uType = I32At(r, 0);
  lrBounds = TRect(I32At(r, 4), I32At(r, 8), I32At(r, 12), I32At(r, 16));
  rgbColor1 = color(b + 20);
  rgbColor2 = color(b + 24);
  bHighlighting = I32At(r, 28);
  bTransparent = I32At(r, 32);
  uLineSize = r.LE32At(36);
  uReserved1 = r.LE32At(40);
  uReserved2 = r.LE32At(44);
  const uint8_t* f = b + 48;
  lfFont.lfHeight = I32At(r, 48);
  lfFont.lfWidth = I32At(r, 52);
  lfFont.lfEscapement = I32At(r, 56);
  lfFont.lfOrientation = I32At(r, 60);
  lfFont.lfWeight = I32At(r, 64);
  lfFont.lfItalic = f[20];
  lfFont.lfUnderline = f[21];
  lfFont.lfStrikeOut = f[22];
  lfFont.lfCharSet = f[23];
  lfFont.lfOutPrecision = f[24];
  lfFont.lfClipPrecision = f[25];
  lfFont.lfQuality = f[26];
  lfFont.lfPitchAndFamily = f[27];
  std::memcpy(lfFont.lfFaceName, f + 28, 32);
  bReserved3 = r.LE32At(108);
  Time = I32At(r, 112);
  bVisible = I32At(r, 116);
  dwReserved4 = r.LE32At(120);
  std::memcpy(lReserved, b + 124, 40);
}

void OIAN_MARK_ATTRIBUTES::Encode(uint8_t* b) const {
  auto color = [](uint8_t* p, const TIEAnnotColor& c) {
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
    p[3] = c.rgbReserved;
  };
  PutI32(b + 0, uType);
  PutI32(b + 4, lrBounds.Left);
  PutI32(b + 8, lrBounds.Top);
  PutI32(b + 12, lrBounds.Right);
  PutI32(b + 16, lrBounds.Bottom);
  color(b + 20, rgbColor1);
  color(b + 24, rgbColor2);
  PutI32(b + 28, bHighlighting);
  PutI32(b + 32, bTransparent);
  PutU32(b + 36, uLineSize);
  PutU32(b + 40, uReserved1);
  PutU32(b + 44, uReserved2);
  uint8_t* f = b + 48;
  PutI32(f + 0, lfFont.lfHeight);
  PutI32(f + 4, lfFont.lfWidth);
  PutI32(f + 8, lfFont.lfEscapement);
  PutI32(f + 12, lfFont.lfOrientation);
  PutI32(f + 16, lfFont.lfWeight);
  f[20] = lfFont.lfItalic;
  f[21] = lfFont.lfUnderline;
  f[22] = lfFont.lfStrikeOut;
  f[23] = lfFont.lfCharSet;
  f[24] = lfFont.lfOutPrecision;
  f[25] = lfFont.lfClipPrecision;
  f[26] = lfFont.lfQuality;
  f[27] = lfFont.lfPitchAndFamily;
  std::memcpy(f + 28, lfFont.lfFaceName, 32);
  PutU32(b + 108, bReserved3);
  PutI32(b + 112, Time);
  PutI32(b + 116, bVisible);
  PutU32(b + 120, dwReserved4);
  std::memcpy(b + 124, lReserved, 40);
}

// ---- TIEImagingAnnot ----

TIEImagingObject* TIEImagingAnnot::GetObject(int32_t idx) const {
  if (idx < 0 || idx >= ObjectsCount()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(idx));
  return fObjects[size_t(idx)].get();
}

TIEImagingObject* TIEImagingAnnot::AddObject(std::unique_ptr<TIEImagingObject> Object) {
  if (!Object) return nullptr;
  fObjects.push_back(std::move(Object));
  return fObjects.back().get();
}

void TIEImagingAnnot::Assign(const TIEImagingAnnot* Source) {
  if (Source == this) return;
  Clear();
  if (!Source) return;
  fObjects.reserve(Source->fObjects.size());
  for (const auto& object : Source->fObjects) fObjects.push_back(std::make_unique<TIEImagingObject>(*object));
}

void TIEImagingAnnot::LoadFromStandardBuffer(const void* buffer, int32_t buflen) {
  if (buffer == nullptr || buflen <= 0) return;
  TBufferReader(static_cast<const uint8_t*>(buffer), buflen).Read(fObjects);
  fUserChanged = false;
}

std::vector<uint8_t> TIEImagingAnnot::SaveToStandardBuffer() const {
  std::vector<uint8_t> out;
  if (fObjects.empty()) return out;
  AppendI32(out, 0);  // reserved
  AppendI32(out, 1);  // integer format: no extra bytes in named blocks
  AppendNamedText(out, kBlockDefault, "OiGroup", "0");
  AppendNamedText(out, kBlockDefault, "OiIndex", "1");
  for (size_t i = 0; i < fObjects.size(); ++i) {
    const TIEImagingObject& object = *fObjects[i];
    const int32_t type = object.attrib.uType;
    AppendI32(out, kBlockAttributes);
    AppendI32(out, OIAN_MARK_ATTRIBUTES::kSize);
    uint8_t attrib[OIAN_MARK_ATTRIBUTES::kSize];
    object.attrib.Encode(attrib);
    AppendBytes(out, attrib, sizeof attrib);

    if (type == ieanImageEmbedded) {
      uint8_t rotation[kRotationBlockSize] = {};
      const int32_t values[] = {1, 1000, kSystemDpi, kSystemDpi, kSystemDpi, kSystemDpi, 0, 0};
      for (size_t v = 0; v < std::size(values); ++v) PutI32(rotation + v * 4, values[v]);
      AppendNamedBlock(out, kBlockNamed, "OiAnoDat", rotation, sizeof rotation);
      // A picture mark read without its picture is written without one.
      if (!object.dib.empty()) AppendNamedBlock(out, kBlockNamed, "OiDIB", object.dib.data(), object.dib.size());
    } else if ((type == ieanStraightLine || type == ieanFreehandLine) && !object.points.empty()) {
      std::vector<uint8_t> data;
      data.reserve(8 + object.points.size() * 8);
      AppendI32(data, object.pointsLen());
      AppendI32(data, object.pointsLen());
      for (const TIEPoint& p : object.points) {
        AppendI32(data, p.X);
        AppendI32(data, p.Y);
      }
      AppendNamedBlock(out, kBlockNamed, "OiAnoDat", data.data(), data.size());
    } else if (type >= ieanTypedText && type <= ieanAttachANote && object.text) {
      // The text ends at its first NUL, as it will be read back.
      const AnsiString text(object.text->c_str());
      std::vector<uint8_t> data;
      data.reserve(size_t(kTextHeaderSize) + text.size() + 1);
      AppendI32(data, 0);  // orientation
      AppendI32(data, 1000);
      AppendI32(data, int32_t(kTextScale));
      AppendI32(data, int32_t(text.size()));
      AppendBytes(data, text.c_str(), text.size() + 1);
      AppendNamedBlock(out, kBlockNamed, "OiAnText", data.data(), data.size());
    }
    AppendNamedText(out, kBlockNamed, "OiGroup", "0");
    AppendNamedText(out, kBlockNamed, "OiIndex", std::to_string(i));
  }
  return out;
}
