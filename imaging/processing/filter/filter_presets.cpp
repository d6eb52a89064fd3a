#include "imaging/processing/filter/filter_presets.h"

#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

struct TPresetList {
  std::vector<std::unique_ptr<TGraphFilter>> Filters;
  std::vector<String> Names;
};

void Fill(TPresetList& List) {
  List.Filters.clear();
  List.Names.clear();
  // The built-in kernels are the ones ApplyFilterPreset applies.
  for (int32_t i = 0; i < kFilterPresetCount; ++i) {
    List.Filters.push_back(std::make_unique<TGraphFilter>(IEFilterPreset(i)));
    List.Names.push_back(FilterPresetName(i));
  }
}

TPresetList& Presets() {
  static TPresetList list = [] {
    TPresetList l;
    Fill(l);
    return l;
  }();
  return list;
}

void CheckIndex(TIEFilterPresets Index) {
  if (Index < 0 || Index >= GetFilterPresetCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

}  // namespace

void InitFilterPresets() { Fill(Presets()); }

TIEFilterPresets AddFilterPreset(const TGraphFilter& Filter, const String& Name) {
  TPresetList& l = Presets();
  l.Filters.push_back(std::make_unique<TGraphFilter>(Filter));
  l.Names.push_back(Name);
  return TIEFilterPresets(l.Filters.size() - 1);
}

const TGraphFilter& GetFilterPreset(TIEFilterPresets Index) {
  CheckIndex(Index);
  return *Presets().Filters[size_t(Index)];
}

String GetFilterPresetName(TIEFilterPresets Index) {
  CheckIndex(Index);
  return Presets().Names[size_t(Index)];
}

int32_t GetFilterPresetCount() { return int32_t(Presets().Filters.size()); }

String FilterPresetName(TIEFilterPresets Index) {
  if (Index < 0 || Index >= kFilterPresetCount) return String();
  return IEFilterPresetName(Index);
}

void FreeFilterPresets() {
  TPresetList& l = Presets();
  l.Filters.clear();
  l.Names.clear();
}
