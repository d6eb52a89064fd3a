#include "imaging/processing/exchange/format_conversion.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/row_walk.h"
#include "imaging/settings/ie_global_settings.h"

#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>

using proc_rows::ForEachRow;
using proc_rows::TRowPercent;
using proc_rows::TRowProgress;
using proc_rows::TRowUse;

namespace {

const std::array<std::array<uint8_t, 24>, 256>& ExpansionTable() {
  static const auto table = [] {
    std::array<std::array<uint8_t, 24>, 256> t{};
    for (int b = 0; b < 256; ++b)
      for (int j = 0; j < 8; ++j) {
        const uint8_t v = (b & (128 >> j)) ? 255 : 0;
        for (int c = 0; c < 3; ++c) t[size_t(b)][size_t(j * 3 + c)] = v;
      }
    return t;
  }();
  return table;
}

uint8_t GreyOf(const TRGB& c) {
  int32_t cr, cg, cb;
  IEGetGlobalSettings()->GetColorToGrayCoefficients(cr, cg, cb);
  return uint8_t(std::clamp(std::nearbyint((c.r * cr + c.g * cg + c.b * cb) / 100.0), 0.0, 255.0));
}

}  // namespace

const uint8_t* IE1BitExpansionEntry(uint8_t Byte) { return ExpansionTable()[Byte].data(); }

void IEExpand1BitTo24Bit(TIEBitmap* Source, TIEBitmap* Dest, const TProgressRec& Progress) {
  if (!Source || !Dest || Source->PixelFormat() != ie1g) return;
  const int32_t W = Source->Width(), H = Source->Height();
  if (!Dest->Allocate(W, H, ie24RGB, -1, 255)) throw EIEException("Not enough memory for the 24-bit image");
  std::vector<uint8_t> bits(size_t((W + 7) / 8));
  TRowProgress progress = TRowProgress::EveryRow(Progress, TRowPercent::kDonePadded);
  ForEachRow(0, H, progress, [&](int32_t y) {
    auto* s = reinterpret_cast<const uint8_t*>(proc_rows::RowOf(Source, y, TRowUse::kRead));
    std::memcpy(bits.data(), s, bits.size());
    auto* d = proc_rows::RowOf(Dest, y, proc_rows::TRowUse::kWrite);
    for (int32_t i = 0; i < W / 8; ++i) std::memcpy(d + size_t(i) * 24, IE1BitExpansionEntry(bits[size_t(i)]), 24);
    if (W % 8) std::memcpy(d + size_t(W / 8) * 24, IE1BitExpansionEntry(bits[size_t(W / 8)]), size_t(W % 8) * 3);
  });
  Dest->UnmapAllRows();
}

std::unique_ptr<TIEBitmap> IETwoColorBitmapTo1Bit(TIEBitmap* Bitmap, TRGB& Color0, TRGB& Color1) {
  if (!Bitmap || Bitmap->IsEmpty()) return nullptr;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  auto out = std::make_unique<TIEBitmap>();
  if (!out->Allocate(W, H, ie1g, 0.0, 255)) return nullptr;
  std::unordered_set<uint32_t> colours;
  auto key = [](const TRGB& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; };
  for (int32_t y = 0; y < H && colours.size() <= 2; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const TRGB c = Bitmap->GetPixels(x, y);
      if (colours.insert(key(c)).second) {
        if (colours.size() == 1) Color0 = c;
        if (colours.size() == 2) Color1 = c;
      }
      out->SetPixels_ie1g(x, y, !(c == Color0));
    }
  if (colours.size() != 2) return nullptr;
  if (GreyOf(Color1) < GreyOf(Color0)) {
    IEInvertRowBits(out.get());
    std::swap(Color0, Color1);
  }
  return out;
}

std::unique_ptr<TIEBitmap> IEBitmapTo1Bit(TIEBitmap* Bitmap, TRGB& Color0, TRGB& Color1, bool ConvertCopy) {
  if (!Bitmap) return nullptr;
  if (auto two = IETwoColorBitmapTo1Bit(Bitmap, Color0, Color1)) return two;
  auto out = std::make_unique<TIEBitmap>();
  if (ConvertCopy) {
    out->AssignEx(Bitmap, false);
    out->SetPixelFormat(ie1g);
  } else {
    if (!out->Allocate(Bitmap->Width(), Bitmap->Height(), ie1g, -1, 255))
      throw EIEException("Not enough memory for the 1-bit image");
    out->CopyAndConvertFormat(Bitmap);
  }
  return out;
}

void IEInvertBuffer(void* Buffer, int64_t Length) {
  if (!Buffer || Length <= 0) return;
  auto* p = static_cast<uint8_t*>(Buffer);
  for (int64_t i = 0; i < Length; ++i) p[i] = uint8_t(~p[i]);
}

void IEInvertRowBits(TIEBitmap* Bitmap) {
  if (!Bitmap || Bitmap->IsEmpty()) return;
  ForEachRow(Bitmap, 0, Bitmap->Height(), TRowUse::kWrite,
             [&](uint8_t* row, int32_t) { IEInvertBuffer(row, Bitmap->RowLen()); });
}
