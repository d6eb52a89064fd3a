// The view's selection: a mask at the bitmap's size, what the processing
// objects attached to the view work under, the record it is saved in (undo
// entries of selections keep one) and its outline on the screen.
//
// The selection record, little-endian:
//   4  "IESL"
//   4  record version (1)
//   1  selected (0 or 1); a record of nothing selected ends here
//   4  mask width, 4 mask height (both at least 1)
//   1  bits per pixel (1 or 8)
//   1  full flag
//   16 bounding rectangle X1, Y1, X2, Y2 (inclusive, inside the mask)
//   the mask rows as the mask keeps them: Height x RowLen bytes, bottom-up
#include "imaging/view/vazuzad_view.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/byte_reader.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

const char* const kDamagedSelection = "The selection record is damaged";
constexpr uint8_t kSelectionMagic[4] = {'I', 'E', 'S', 'L'};
constexpr uint32_t kSelectionVersion = 1;
// Head bytes after the "selected" flag.
constexpr size_t kSelectionHead = 4 + 4 + 1 + 1 + 16;

void PutLE32(uint8_t* Dest, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Dest[i] = uint8_t(Value >> (8 * i));
}

[[noreturn]] void Damaged() { throw EIEException(kDamagedSelection); }

void ReadExactly(TStream* Stream, void* Buffer, int64_t Count) {
  if (Stream->Read(Buffer, Count) != Count) Damaged();
}

// The mask's bytes as they stand, rows bottom-up; RowLen follows from the
// width and depth, so a record can only carry a block of that size.
int64_t MaskRowLen(int32_t Width, int32_t Bits) { return ((int64_t(Width) * Bits + 31) / 32) * 4; }

}  // namespace

// ---- The selection ----------------------------------------------------------------

void TVazuzAdView::ResetSelectionMask(int32_t BitsPerPixel) {
  if (!fSelMask) fSelMask = std::make_unique<TIEMask>();
  fSelMask->AllocateBits(fBitmap->Width(), fBitmap->Height(), BitsPerPixel, 0, true);
}

int32_t TVazuzAdView::SelX1() const { return fSelected && !fSelMask->IsEmpty() ? fSelMask->X1() : 0; }
int32_t TVazuzAdView::SelY1() const { return fSelected && !fSelMask->IsEmpty() ? fSelMask->Y1() : 0; }
int32_t TVazuzAdView::SelX2() const { return fSelected && !fSelMask->IsEmpty() ? fSelMask->X2() + 1 : 0; }
int32_t TVazuzAdView::SelY2() const { return fSelected && !fSelMask->IsEmpty() ? fSelMask->Y2() + 1 : 0; }

void TVazuzAdView::Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TIESelOp Op) {
  if (X1 > X2) std::swap(X1, X2);
  if (Y1 > Y2) std::swap(Y1, Y2);
  const int32_t w = IsEmpty() ? 0 : fBitmap->Width(), h = IsEmpty() ? 0 : fBitmap->Height();
  X1 = std::clamp(X1, 0, w);
  Y1 = std::clamp(Y1, 0, h);
  X2 = std::clamp(X2, 0, w);
  Y2 = std::clamp(Y2, 0, h);
  const bool keep = Op == iespAdd && fSelected && fSelMask->Width() == w && fSelMask->Height() == h;
  if (X2 <= X1 || Y2 <= Y1) {
    if (!keep) Deselect();
    return;
  }
  if (!keep) ResetSelectionMask(1);
  // Full strength is 1 in a 1-bit mask, 255 in an 8-bit one.
  fSelMask->SetRectangle(X1, Y1, X2 - 1, Y2 - 1, fSelMask->BitsPerPixel() == 1 ? 1 : 255);
  SetSelectedState(true);
  Invalidate(false);
}

void TVazuzAdView::SelectAll() { Select(0, 0, fBitmap->Width(), fBitmap->Height()); }

void TVazuzAdView::Deselect() {
  const bool was = fSelected;
  if (fSelMask) {
    fSelMask->FreeBits();
    fSelMask->Empty();
  }
  SetSelectedState(false);
  if (was) Invalidate(false);
}

void TVazuzAdView::SetSelectedState(bool Value) {
  if (fSelected == Value) return;
  fSelected = Value;
  if (OnSelectionChange) OnSelectionChange(this);
}

void TVazuzAdView::InvertSelection() {
  if (IsEmpty()) return;
  if (!fSelected) {
    SelectAll();
    return;
  }
  fSelMask->Negative(255);
  fSelMask->SyncRect();
  // Everything was selected: nothing is now.
  if (fSelMask->IsEmpty()) {
    Deselect();
    return;
  }
  Invalidate(false);
}

// ---- The selection record ----------------------------------------------------------

void TVazuzAdView::SaveSelectionToStream(TStream* Stream) {
  if (!Stream) return;
  std::array<uint8_t, 9 + kSelectionHead> head{};
  std::memcpy(head.data(), kSelectionMagic, 4);
  PutLE32(head.data() + 4, kSelectionVersion);
  const bool any = fSelected && fSelMask && !fSelMask->IsEmpty() && fSelMask->HasBits();
  head[8] = any ? 1 : 0;
  if (!any) {
    Stream->WriteBuffer(head.data(), 9);
    return;
  }
  uint8_t* p = head.data() + 9;
  PutLE32(p, uint32_t(fSelMask->Width()));
  PutLE32(p + 4, uint32_t(fSelMask->Height()));
  p[8] = uint8_t(fSelMask->BitsPerPixel());
  p[9] = fSelMask->Full() ? 1 : 0;
  PutLE32(p + 10, uint32_t(fSelMask->X1()));
  PutLE32(p + 14, uint32_t(fSelMask->Y1()));
  PutLE32(p + 18, uint32_t(fSelMask->X2()));
  PutLE32(p + 22, uint32_t(fSelMask->Y2()));
  Stream->WriteBuffer(head.data(), int64_t(head.size()));
  Stream->WriteBuffer(fSelMask->Bits(), fSelMask->RowLen() * fSelMask->Height());
}

void TVazuzAdView::LoadSelectionFromStream(TStream* Stream, TIERestoreSelectionOptions Options) {
  if (!Stream) return;
  uint8_t lead[9];
  ReadExactly(Stream, lead, 9);
  TByteReader r(lead, 9);
  if (std::memcmp(lead, kSelectionMagic, 4) != 0 || r.LE32At(4) != kSelectionVersion || lead[8] > 1) Damaged();
  if (lead[8] == 0) {
    Deselect();
    return;
  }
  uint8_t headBytes[kSelectionHead];
  ReadExactly(Stream, headBytes, int64_t(kSelectionHead));
  TByteReader h(headBytes, kSelectionHead);
  const int32_t mw = int32_t(h.LE32At(0)), mh = int32_t(h.LE32At(4));
  const int32_t bits = h.U8At(8);
  const int32_t x1 = int32_t(h.LE32At(10)), y1 = int32_t(h.LE32At(14));
  const int32_t x2 = int32_t(h.LE32At(18)), y2 = int32_t(h.LE32At(22));
  if (mw < 1 || mh < 1 || (bits != 1 && bits != 8) || h.U8At(9) > 1) Damaged();
  if (x1 < 0 || y1 < 0 || x2 < x1 || y2 < y1 || x2 >= mw || y2 >= mh) Damaged();
  // The block must be in the stream before it is allocated.
  const int64_t size = MaskRowLen(mw, bits) * mh;
  if (Stream->Size() - Stream->Position() < size) Damaged();

  auto saved = std::make_unique<TIEMask>();
  saved->AllocateBits(mw, mh, bits, 0, true);
  if (saved->RowLen() != MaskRowLen(mw, bits)) Damaged();
  ReadExactly(Stream, saved->Bits(), size);
  saved->SetX1(x1);
  saved->SetY1(y1);
  saved->SetX2(x2);
  saved->SetY2(y2);
  saved->SetFull(h.U8At(9) == 1);

  const int32_t w = IsEmpty() ? 0 : fBitmap->Width(), ih = IsEmpty() ? 0 : fBitmap->Height();
  if (w == mw && ih == mh) {
    if (!fSelMask) fSelMask = std::make_unique<TIEMask>();
    fSelMask->Assign(saved.get());
    SetSelectedState(true);
    Invalidate(false);
    return;
  }
  // Another image size: the selected part is placed on a mask of this one,
  // where it stood, or moved back inside the image with iersMoveToAdapt.
  int32_t dx = 0, dy = 0;
  if (Options & RestoreSelectionBit(iersMoveToAdapt)) {
    if (x2 >= w) dx = std::max(w - 1 - x2, -x1);
    if (y2 >= ih) dy = std::max(ih - 1 - y2, -y1);
  }
  if (w <= 0 || ih <= 0) {
    Deselect();
    return;
  }
  ResetSelectionMask(bits);
  for (int32_t y = y1; y <= y2; ++y) {
    const int32_t ty = y + dy;
    if (ty < 0 || ty >= ih) continue;
    for (int32_t x = x1; x <= x2; ++x) {
      const int32_t tx = x + dx;
      if (tx < 0 || tx >= w) continue;
      const int32_t v = saved->GetPixel(x, y);
      if (v) fSelMask->SetPixel(tx, ty, v);
    }
  }
  fSelMask->SyncRect();
  if (fSelMask->IsEmpty()) {
    Deselect();
    return;
  }
  SetSelectedState(true);
  Invalidate(false);
}

void TVazuzAdView::SaveSelection() {
  TMemoryStream record;
  SaveSelectionToStream(&record);
  fSavedSelections.push_back(std::move(record.Bytes()));
}

bool TVazuzAdView::RestoreSelection(TIERestoreSelectionOptions Options) {
  if (fSavedSelections.empty()) return false;
  const std::vector<uint8_t> record = std::move(fSavedSelections.back());
  fSavedSelections.pop_back();
  TReadOnlyMemoryStream stream(record.data(), int64_t(record.size()));
  LoadSelectionFromStream(&stream, Options);
  return true;
}

// ---- Drawing ----------------------------------------------------------------------------

void TVazuzAdView::DrawSelection(TBitmap& Dest) {
  if (!fSelected || !fSelMask || fSelMask->IsEmpty()) return;
  TRect client, bitmap;
  if (!VisibleImage(client, bitmap)) return;
  fSelMask->DrawOutline(Dest.Canvas(), client.Left, client.Top, client.Right - client.Left,
                        client.Bottom - client.Top, bitmap.Left, bitmap.Top, bitmap.Right - bitmap.Left,
                        bitmap.Bottom - bitmap.Top, 0, clBlack, clWhite, nullptr);
}

// ---- Processing objects -------------------------------------------------------------------

void TVazuzAdView::AttachProcessor(TVazuzAdProc* Proc) {
  if (Proc && std::find(fProcessors.begin(), fProcessors.end(), Proc) == fProcessors.end())
    fProcessors.push_back(Proc);
}

void TVazuzAdView::DetachProcessor(TVazuzAdProc* Proc) { std::erase(fProcessors, Proc); }
