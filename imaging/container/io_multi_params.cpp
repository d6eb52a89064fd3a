// The per-frame parameter list of the multi-frame container: its entries,
// the structural operations mirrored from the frame list, and copies.
#include "imaging/container/io_multi_params.h"

#include "imaging/metadata/io_params.h"

#include <algorithm>

namespace {

[[noreturn]] void RaiseIndexError(int32_t Index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

}  // namespace

TIOMultiParams::TIOMultiParams() = default;

TIOMultiParams::~TIOMultiParams() { Clear(); }

TIOParams* TIOMultiParams::GetParams(int32_t idx) {
  if (idx < 0 || idx >= Count()) return nullptr;
  EnsureParams(idx);
  return fParamsList[size_t(idx)].get();
}

void TIOMultiParams::EnsureParams(int32_t idx) {
  auto& entry = fParamsList[size_t(idx)];
  if (entry) return;
  auto params = std::make_unique<TIOParams>(nullptr);
  // A frame added behind another saves with its predecessor's settings.
  if (idx > 0 && fParamsList[size_t(idx - 1)]) params->AssignCompressionInfo(fParamsList[size_t(idx - 1)].get(), true);
  entry = std::move(params);
}

void TIOMultiParams::Allocate(int32_t Count) {
  if (Count <= 0) return;
  fParamsList.reserve(fParamsList.size() + size_t(Count));
  while (this->Count() < Count) fParamsList.emplace_back();
}

void TIOMultiParams::Assign(TObject* Source) {
  auto* source = dynamic_cast<TIOMultiParams*>(Source);
  if (!source) throw EIEException("Invalid Source");
  if (source == this) return;
  Allocate(source->Count());
  for (int32_t i = 0; i < source->Count(); ++i) GetParams(i)->Assign(source->GetParams(i));
}

void TIOMultiParams::Clear() {
  while (!fParamsList.empty()) fParamsList.pop_back();
}

void TIOMultiParams::DuplicateCompressionInfo(bool IncludePDFInfo) {
  if (fParamsList.empty()) return;
  TIOParams first(nullptr);
  first.AssignCompressionInfo(GetParams(0), IncludePDFInfo);
  for (int32_t i = 1; i < Count(); ++i) GetParams(i)->AssignCompressionInfo(&first, IncludePDFInfo);
}

void TIOMultiParams::UpdateEx(TIEUpdateParamsOp Operation, int32_t Idx, int32_t ParamEx) {
  UpdateEx(Operation, Idx, ParamEx, TIEArrayOfInteger());
}

void TIOMultiParams::UpdateEx(TIEUpdateParamsOp Operation, int32_t Idx, int32_t ParamEx,
                              const TIEArrayOfInteger& IndexGroup) {
  const int32_t count = Count();
  switch (Operation) {
    case iepuNone:
      break;
    case iepuInsert:
      if (Idx < 0) RaiseIndexError(Idx);
      if (Idx >= count)
        fParamsList.emplace_back();
      else
        fParamsList.insert(fParamsList.begin() + Idx, nullptr);
      break;
    case iepuDelete:
      if (Idx < count) {
        if (Idx < 0) RaiseIndexError(Idx);
        fParamsList.erase(fParamsList.begin() + Idx);
      }
      break;
    case iepuMove: {
      if (Idx < 0 || Idx >= count || ParamEx < 0 || Idx == ParamEx) break;
      auto entry = std::move(fParamsList[size_t(Idx)]);
      fParamsList.erase(fParamsList.begin() + Idx);
      if (ParamEx < count)
        fParamsList.insert(fParamsList.begin() + ParamEx, std::move(entry));
      else
        fParamsList.push_back(std::move(entry));
      break;
    }
    case iepuSwap:
      if (Idx < 0 || Idx >= count) RaiseIndexError(Idx);
      if (ParamEx < 0 || ParamEx >= count) RaiseIndexError(ParamEx);
      std::swap(fParamsList[size_t(Idx)], fParamsList[size_t(ParamEx)]);
      break;
    case iepuMoveGroup:
      MoveGroup(IndexGroup, ParamEx);
      break;
    case iepuClear:
      Clear();
      break;
    case iepuAllocate:
      Allocate(ParamEx);
      break;
  }
  fLastOperation = Operation;
  fLastIndex = Idx;
  fLastParamEx = ParamEx;
  fLastIndexGroup = IndexGroup;
}

void TIOMultiParams::MoveGroup(const TIEArrayOfInteger& IndexGroup, int32_t ParamEx) {
  const int32_t count = Count();
  for (int32_t g : IndexGroup)
    if (g < 0 || g >= count) RaiseIndexError(g);
  for (int32_t i = 0; i < count; ++i) EnsureParams(i);
  // Raw snapshot of the sets in their current order; ownership is rebuilt
  // once the placeholders are gone.
  std::vector<TIOParams*> snapshot(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) snapshot[size_t(i)] = fParamsList[size_t(i)].release();
  std::vector<TIOParams*> order = snapshot;
  std::vector<bool> moved_already(static_cast<size_t>(count), false);
  for (int32_t g : IndexGroup) {
    // A set named twice moves once: it must never sit in two order.
    if (moved_already[size_t(g)]) continue;
    moved_already[size_t(g)] = true;
    TIOParams* moved = snapshot[size_t(g)];
    auto it = std::find(order.begin(), order.end(), moved);
    if (it != order.end()) *it = nullptr;  // placeholder, removed below
    const size_t pos = size_t(std::clamp<int32_t>(ParamEx, 0, int32_t(order.size())));
    order.insert(order.begin() + pos, moved);
    ++ParamEx;
  }
  order.erase(std::remove(order.begin(), order.end(), nullptr), order.end());
  fParamsList.clear();
  for (TIOParams* p : order) fParamsList.emplace_back(p);
}

void TIOMultiParams::GetLastOperation(TIEUpdateParamsOp& Operation, int32_t& Idx, int32_t& ParamEx, bool Reset) {
  Operation = fLastOperation;
  Idx = fLastIndex;
  ParamEx = fLastParamEx;
  if (Reset) fLastOperation = iepuNone;
}
