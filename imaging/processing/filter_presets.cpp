#include "imaging/processing/filter_presets.h"

#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

struct TPresetList {
  std::vector<std::unique_ptr<TGraphFilter>> Filters;
  std::vector<String> Names;
};

constexpr int32_t kBuiltInCount = 9;
const TGraphFilter kBuiltIn[kBuiltInCount] = {
    {{{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 1},     {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9},
    {{{1, 1, 1}, {1, -8, 1}, {1, 1, 1}}, 1},    {{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}, 1},
    {{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}, 1}, {{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}, 1},
    {{{1, -2, 1}, {-2, 5, -2}, {1, -2, 1}}, 1}, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 10},
    {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}, 16},
};
const char* const kBuiltInNames[kBuiltInCount] = {
    "None", "Blur", "Edges", "Emboss", "High Pass 1", "High Pass 2", "High Pass 3", "Low Pass 1", "Low Pass 2"};

void Fill(TPresetList& List) {
  List.Filters.clear();
  List.Names.clear();
  for (int32_t i = 0; i < kBuiltInCount; ++i) {
    List.Filters.push_back(std::make_unique<TGraphFilter>(kBuiltIn[i]));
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
  if (Index < 0 || Index >= kBuiltInCount) return String();
  return String::fromLatin1(kBuiltInNames[Index]);
}

void FreeFilterPresets() {
  TPresetList& l = Presets();
  l.Filters.clear();
  l.Names.clear();
}
