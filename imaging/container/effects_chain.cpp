// The effects chain of an image: its list, the base copy, the updates that
// apply the effects, and the "IECHAIN" stream.
#include "imaging/container/effects_chain.h"

#include "imaging/container/ie_bitmap.h"
#include "platform/rtl/streams.h"

#include <cstring>
#include <mutex>

namespace {

constexpr char kMagic[] = "IECHAIN";
constexpr int32_t kVersion = 13600;
constexpr int32_t kEndMarker = 42;

std::mutex gOperationsLock;
TIEEffectsChainOperations gOperations;

TIEEffectsChainApplier Applier() {
  std::lock_guard<std::mutex> lock(gOperationsLock);
  return gOperations.Apply;
}

TIEEffectsChainPreviews Previews() {
  std::lock_guard<std::mutex> lock(gOperationsLock);
  if (!gOperations.Previews) throw EIEException("The previews dialog is not available");
  return gOperations.Previews;
}

TIEEffectsChainUndo UndoSaver() {
  std::lock_guard<std::mutex> lock(gOperationsLock);
  if (!gOperations.SaveUndo) throw EIEException("The effects undo is not available");
  return gOperations.SaveUndo;
}

[[noreturn]] void Corrupt() { throw EIEException("File stream is corrupt"); }

int32_t ReadI32(TStream* S) {
  uint8_t b[4];
  if (S->Size() - S->Position() < 4 || S->Read(b, 4) != 4) Corrupt();
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void WriteI32(TStream* S, int32_t v) {
  const uint32_t u = uint32_t(v);
  const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
  S->WriteBuffer(b, 4);
}

void CheckIndex(int64_t Index, size_t Count) {
  if (Index < 0 || uint64_t(Index) >= Count)
    throw EListError(String("List index out of bounds (%1)").arg(Index));
}

}  // namespace

void IESetEffectsChainOperations(TIEEffectsChainOperations Operations) {
  std::lock_guard<std::mutex> lock(gOperationsLock);
  gOperations = std::move(Operations);
}

TIEImageEffectsList::TIEImageEffectsList(TObject* Owner) {
  if (Owner) {
    fOwner = dynamic_cast<TIEBitmap*>(Owner);
    if (!fOwner) throw EIEException("Owner must be a TIEBitmap");
  }
  fEnabled = fOwner == nullptr;
}

TIEImageEffectsList::~TIEImageEffectsList() = default;

TIEBitmap* TIEImageEffectsList::OriginalBitmap() {
  if (!fOriginalBitmap) fOriginalBitmap = std::make_unique<TIEBitmap>();
  return fOriginalBitmap.get();
}

void TIEImageEffectsList::NotifyOwner() {
  if (fOwner) fOwner->UpdateOwner(ieurIO);
}

void TIEImageEffectsList::CopyBaseToOwner() {
  if (fOwner && fOriginalBitmap) fOwner->Assign(fOriginalBitmap.get());
}

void TIEImageEffectsList::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  if (Value) {
    fEnabled = true;
    if (fOwner) OriginalBitmap()->Assign(fOwner);
    NotifyOwner();
  } else {
    Clear();
    fEnabled = false;
  }
}

void TIEImageEffectsList::Clear() {
  if (!fItems.empty()) CopyBaseToOwner();
  fItems.clear();
  fChanged = true;
  fCurrentState.clear();
  NotifyOwner();
}

void TIEImageEffectsList::ResetChain(bool FreeOriginal) {
  if (!fEnabled) return;
  fItems.clear();
  fChanged = false;
  fCurrentState.clear();
  if (FreeOriginal) {
    fOriginalBitmap.reset();
    fEnabled = false;
  } else if (fOwner) {
    OriginalBitmap()->Assign(fOwner);
  }
}

void TIEImageEffectsList::Delete(int32_t Index) {
  CheckIndex(Index, fItems.size());
  fItems.erase(fItems.begin() + Index);
  fChanged = true;
  NotifyOwner();
}

void TIEImageEffectsList::Insert(int32_t Index, const TIEImageEffect& v) {
  if (Index < 0 || Index > Count()) Index = Count();
  auto item = std::make_unique<TIEImageEffect>();
  item->Assign(v);
  if (Index < Count()) fChanged = true;
  fItems.insert(fItems.begin() + Index, std::move(item));
  fCurrentItemIndex = Index;
}

void TIEImageEffectsList::Insert(int32_t Index, TPreviewEffect Operation) {
  TIEImageEffect e;
  e.Operation = Operation;
  Insert(Index, e);
}

void TIEImageEffectsList::Insert(int32_t Index, const String& EffectAsStr) {
  TIEImageEffect e;
  e.SetAsString(EffectAsStr);
  if (!e.ValidEffect()) throw EIEException("Invalid Effect Value");
  Insert(Index, e);
}

int32_t TIEImageEffectsList::Insert(int32_t Index, TPreviewEffects Effects) {
  if (Index < 0 || Index > Count()) Index = Count();
  TIEBitmap* bitmap = fOwner ? fOwner : fOriginalBitmap.get();
  if (!bitmap) throw EIEException("Bitmap not assigned");
  const TIEEffectsChainPreviews dialog = Previews();
  auto item = std::make_unique<TIEImageEffect>();
  if (!dialog(bitmap, *item, Effects)) return -1;
  if (Index < Count()) fChanged = true;
  fItems.insert(fItems.begin() + Index, std::move(item));
  fCurrentItemIndex = Index;
  NotifyOwner();
  return Index;
}

bool TIEImageEffectsList::Edit(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw EIEException(String("Index out of bounds (%1)").arg(Index));
  TIEBitmap* source = fOriginalBitmap ? fOriginalBitmap.get() : fOwner;
  if (!source) throw EIEException("Bitmap not assigned");
  const TIEEffectsChainPreviews dialog = Previews();
  TIEBitmap preview;
  preview.Assign(source);
  if (Index > 0) {
    const TIEEffectsChainApplier apply = Applier();
    if (!apply) throw EIEException("The effects application is not available");
    apply(&preview, *this, 0, Index - 1);
  }
  TIEImageEffect* item = GetItem(Index);
  const bool confirmed = dialog(&preview, *item, TPreviewEffects{item->Operation});
  if (confirmed) NotifyOwner();
  return confirmed;
}

int32_t TIEImageEffectsList::Add(const TIEImageEffect& v) {
  Insert(-1, v);
  return Count() - 1;
}
int32_t TIEImageEffectsList::Add(TPreviewEffect Operation) {
  Insert(-1, Operation);
  return Count() - 1;
}
int32_t TIEImageEffectsList::Add(const String& EffectAsStr) {
  Insert(-1, EffectAsStr);
  return Count() - 1;
}

TIEImageEffect* TIEImageEffectsList::GetItem(int64_t Index) {
  CheckIndex(Index, fItems.size());
  fCurrentItemIndex = int32_t(Index);
  return fItems[size_t(Index)].get();
}

void TIEImageEffectsList::SetItem(int64_t Index, std::unique_ptr<TIEImageEffect> v) {
  CheckIndex(Index, fItems.size());
  if (!v) throw EIEException("Invalid Effect Value");
  fItems[size_t(Index)] = std::move(v);
  fCurrentItemIndex = int32_t(Index);
}

TIEImageEffect* TIEImageEffectsList::CurrentItem() {
  if (fCurrentItemIndex > Count() - 1) fCurrentItemIndex = Count() - 1;
  if (fCurrentItemIndex < 0) throw EIEException("Current Item is invalid");
  return GetItem(fCurrentItemIndex);
}

int32_t TIEImageEffectsList::EffectToIndex(TPreviewEffect Operation) { return EffectToIndex(Operation, String(), String()); }

int32_t TIEImageEffectsList::EffectToIndex(TPreviewEffect Operation, const String& CheckProperty,
                                           const String& PropValue) {
  for (int32_t i = 0; i < Count(); ++i) {
    const TIEImageEffect* e = GetItem(i);
    if (e->Operation == Operation && (CheckProperty.isEmpty() || e->MatchesProperty(CheckProperty, PropValue)))
      return i;
  }
  return -1;
}

int32_t TIEImageEffectsList::EffectToIndex(TPreviewEffect Operation, const String& CheckProperty, int32_t PropValue) {
  return EffectToIndex(Operation, CheckProperty, String::number(PropValue));
}

int32_t TIEImageEffectsList::EffectToIndex(TPreviewEffect Operation, const String& CheckProperty, bool PropValue) {
  return EffectToIndex(Operation, CheckProperty, PropValue ? QStringLiteral("true") : QStringLiteral("false"));
}

String TIEImageEffectsList::Description(const String& Delimiter) {
  const String delimiter = Delimiter.isEmpty() ? QStringLiteral(", ") : Delimiter;
  String s;
  for (int32_t i = 0; i < Count(); ++i) {
    const TIEImageEffect* e = GetItem(i);
    if (!e->Enabled) continue;
    const String d = e->Description(false);
    if (d.isEmpty()) continue;
    if (!s.isEmpty()) s += delimiter;
    s += d;
  }
  return s;
}

TIEImageEffectsList::State TIEImageEffectsList::ChainState() {
  if (fChanged || fCurrentState.empty() != fItems.empty() || fCurrentState.size() > fItems.size())
    return State::Rebuild;
  for (int32_t i = 0; i < Count(); ++i) {
    if (size_t(i) >= fCurrentState.size()) return i == Count() - 1 ? State::Append : State::Rebuild;
    if (GetItem(i)->AsHash() != fCurrentState[size_t(i)]) return State::Rebuild;
  }
  return State::Unchanged;
}

void TIEImageEffectsList::RefreshHashes() {
  std::vector<uint32_t> hashes;
  hashes.reserve(fItems.size());
  for (int32_t i = 0; i < Count(); ++i) hashes.push_back(GetItem(i)->AsHash());
  fCurrentState = std::move(hashes);
}

void TIEImageEffectsList::Update(bool FullUpdate) {
  if (fIgnoreChange) return;
  if (FullUpdate) fChanged = true;
  const State state = ChainState();
  if (!fOwner || !fOriginalBitmap || state == State::Unchanged || !fEnabled) return;
  struct Guard {
    bool& Flag;
    ~Guard() { Flag = false; }
  } guard{fIgnoreChange};
  fIgnoreChange = true;

  auto apply = [&](int32_t MinIndex, int32_t MaxIndex) {
    const TIEEffectsChainApplier a = Applier();
    if (!a) throw EIEException("The effects application is not available");
    a(fOwner, *this, MinIndex, MaxIndex);
  };
  if (fItems.empty()) {
    CopyBaseToOwner();
  } else if (state == State::Append) {
    // The earlier items are on the image already.
    if (fItems.back()->Enabled) apply(Count() - 1, Count() - 1);
  } else {
    CopyBaseToOwner();
    bool any = false;
    for (const auto& item : fItems) any = any || item->Enabled;
    if (any) apply(0, -1);
  }
  fChanged = false;
  RefreshHashes();
  if (FullUpdate) NotifyOwner();
}

void TIEImageEffectsList::Apply() {
  if (!fOwner) throw EIEException("Cannot apply unless attached to a TIEBitmap");
  if (!fEnabled) throw EIEException("Effects Chain is not active");
  // Only an owned bitmap is shown by a view whose processing object may
  // keep the picture before the effects.
  if (fOriginalBitmap && fOwner->Owner())
    UndoSaver()(fOwner, QStringLiteral("Apply Effects"), kIEApplyEffectsOperation, fOriginalBitmap.get());
  Update(false);
  OriginalBitmap()->Assign(fOwner);
  fItems.clear();
  fChanged = false;
  fCurrentState.clear();
  NotifyOwner();
}

void TIEImageEffectsList::Apply(const String& EffectAsStr) {
  const bool was = fEnabled;
  // Straight to enabled without the enabling side effects when it already is.
  SetEnabled(true);
  try {
    Add(EffectAsStr);
    Apply();
  } catch (...) {
    SetEnabled(was);
    throw;
  }
  SetEnabled(was);
}

void TIEImageEffectsList::SaveToStream(TStream* Stream) {
  WriteI32(Stream, 7);
  Stream->WriteBuffer(kMagic, 7);
  WriteI32(Stream, kVersion);
  WriteI32(Stream, Count());
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->SaveToStream(Stream);
  WriteI32(Stream, kEndMarker);
}

void TIEImageEffectsList::LoadFromStream(TStream* Stream, bool Append) {
  if (!Stream) throw EIEException("Invalid TIEImageEffectsList stream");
  fChanged = true;
  const int64_t start = Stream->Position();
  std::vector<std::unique_ptr<TIEImageEffect>> loaded;
  try {
    const int32_t length = ReadI32(Stream);
    char magic[7];
    if (length != 7 || Stream->Size() - Stream->Position() < 7 || Stream->Read(magic, 7) != 7 ||
        std::memcmp(magic, kMagic, 7) != 0)
      throw EIEException("Invalid TIEImageEffectsList stream");
    if (ReadI32(Stream) < 11000) Corrupt();
    const int32_t n = ReadI32(Stream);
    if (n < 0 || n > kMaxEffectsChainItems) Corrupt();
    // Every record holds at least a few bytes: a count the stream cannot
    // hold is refused before anything is allocated for it.
    if (n > Stream->Size() - Stream->Position()) Corrupt();
    loaded.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      auto item = std::make_unique<TIEImageEffect>();
      const int64_t recordStart = Stream->Position();
      int64_t stoppedAt = recordStart;
      try {
        item->LoadFromStream(Stream, &stoppedAt);
      } catch (const EIEException&) {
        // One damaged record costs only itself: the next is read from where
        // this one's reading stopped.
        Stream->SetPosition(stoppedAt);
        // A reading that read nothing would fail the same way for every
        // record left: the end marker decides at once.
        if (stoppedAt <= recordStart) break;
        continue;
      }
      loaded.push_back(std::move(item));
    }
    if (ReadI32(Stream) != kEndMarker) Corrupt();
  } catch (...) {
    Stream->SetPosition(start);
    throw;
  }
  if (!Append) Clear();
  for (auto& item : loaded) fItems.push_back(std::move(item));
  NotifyOwner();
}

void TIEImageEffectsList::SaveToFile(const String& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

void TIEImageEffectsList::LoadFromFile(const String& FileName, bool Append) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f, Append);
}

void TIEImageEffectsList::Assign(TIEImageEffectsList& Source, bool Append) {
  TMemoryStream m;
  Source.SaveToStream(&m);
  m.SetPosition(0);
  LoadFromStream(&m, Append);
}
