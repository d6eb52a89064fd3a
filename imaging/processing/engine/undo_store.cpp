#include "imaging/processing/engine/undo_store.h"

TIEUndoStore::~TIEUndoStore() { ClearAll(); }

void TIEUndoStore::Add(std::unique_ptr<TObject> Obj, TIEUndoSource Source, int32_t Operation, int32_t MViewIndex) {
  Entry e;
  e.Object = std::move(Obj);
  e.Info.Source = Source;
  e.Info.Operation = Operation;
  e.Info.MViewIndex = MViewIndex;
  fEntries.push_back(std::move(e));
}

void TIEUndoStore::ClearAll() {
  for (auto& e : fEntries) e.Object.reset();
  fEntries.clear();
}

void TIEUndoStore::ClearAt(int32_t idx) { TakeAt(idx); }

std::unique_ptr<TObject> TIEUndoStore::TakeAt(int32_t idx) {
  if (!InRange(idx)) return nullptr;
  std::unique_ptr<TObject> obj = std::move(fEntries[size_t(idx)].Object);
  fEntries.erase(fEntries.begin() + idx);
  return obj;
}

std::unique_ptr<TObject> TIEUndoStore::TakeObject(int32_t idx) {
  return InRange(idx) ? std::move(fEntries[size_t(idx)].Object) : nullptr;
}

TObject* TIEUndoStore::UndoObjects(int32_t index) const {
  return InRange(index) ? fEntries[size_t(index)].Object.get() : nullptr;
}

String TIEUndoStore::Captions(int32_t index) const { return InRange(index) ? fEntries[size_t(index)].Info.Caption : String(); }

void TIEUndoStore::SetCaptions(int32_t index, const String& Value) {
  if (InRange(index)) fEntries[size_t(index)].Info.Caption = Value;
}

TIEUndoSource TIEUndoStore::UndoSources(int32_t index) const {
  return InRange(index) ? fEntries[size_t(index)].Info.Source : ieuUnknown;
}

int32_t TIEUndoStore::UndoOperations(int32_t index) const {
  return InRange(index) ? fEntries[size_t(index)].Info.Operation : 0;
}

void TIEUndoStore::SetUndoOperations(int32_t index, int32_t Value) {
  if (InRange(index)) fEntries[size_t(index)].Info.Operation = Value;
}

int32_t TIEUndoStore::MViewIndexes(int32_t index) const {
  return InRange(index) ? fEntries[size_t(index)].Info.MViewIndex : -1;
}

void TIEUndoStore::SetMViewIndexes(int32_t index, int32_t Value) {
  if (InRange(index)) fEntries[size_t(index)].Info.MViewIndex = Value;
}

int32_t TIEUndoStore::LayerIndexes(int32_t index) const {
  return InRange(index) ? fEntries[size_t(index)].Info.LayerIndex : -1;
}

void TIEUndoStore::SetLayerIndexes(int32_t index, int32_t Value) {
  if (InRange(index)) fEntries[size_t(index)].Info.LayerIndex = Value;
}

void TIEUndoStore::GetInfo(int32_t Idx, TIEUndoSource& UndoSource, int32_t& UndoOperation, String& UndoCaption,
                           int32_t& UndoIndex) const {
  UndoSource = UndoSources(Idx);
  UndoOperation = UndoOperations(Idx);
  UndoCaption = Captions(Idx);
  const int32_t mview = MViewIndexes(Idx);
  UndoIndex = mview >= 0 ? mview : LayerIndexes(Idx);
}
