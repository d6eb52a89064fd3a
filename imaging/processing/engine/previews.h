// What the processing object keeps for the previews dialog and for applying
// stored effects: the dialog's options, its font, the folder of user filter
// files, the last effect and geometry chosen, and the log of operations.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/container/image_effect.h"
#include "platform/graphics/font.h"
#include "platform/rtl/string_list.h"

enum TPRPreviewsParam : uint8_t {
  prppDefaultLockPreview,
  prppShowResetButton,
  prppHardReset,
  prppResetSelectedTab,
  prppSingleEffectOnly
};

// A set of dialog options, bit n for ordinal n.
struct TPRPreviewsParams {
  uint8_t Bits = 0;
  constexpr TPRPreviewsParams() = default;
  constexpr TPRPreviewsParams(std::initializer_list<TPRPreviewsParam> List) {
    for (const TPRPreviewsParam p : List) Bits = uint8_t(Bits | (1u << p));
  }
  constexpr bool Contains(TPRPreviewsParam p) const { return (Bits >> p) & 1u; }
  friend constexpr bool operator==(TPRPreviewsParams, TPRPreviewsParams) = default;
};

// Called with the processing object and the dialog form before it is shown.
using TIEPreviewEvent = std::function<void(TObject* Sender, TObject* Form)>;

struct TIEPreviewsState {
  TPRPreviewsParams Params{prppShowResetButton, prppHardReset};
  TFont Font;
  bool FontEnabled = false;
  String FiltersInitialDir;
  TIEImageEffect DialogParams;
  TStringList Log;
};
