// What the processing object keeps for the previews dialog and for applying
// stored effects: the dialog's options, its font, the folder of user filter
// files, the last effect and geometry chosen, and the log of operations.
#pragma once

#include <cstdint>
#include <functional>

#include <QStringList>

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

class TIEBitmap;

// What the processing object hands its previews dialog. Geometry is in the
// window system's device-independent pixels: the dialog scales with the
// screen as every window of the toolkit does.
struct TIEPreviewsDialogRequest {
  TPreviewEffects Effects;      // the pages offered; never empty
  bool Resizeable = true;
  int32_t Width = -1, Height = -1;  // below 1: the default client size
  int32_t Left = -1, Top = -1;      // Centred: ignored
  bool Centred = true;
  TPRPreviewsParams Params;
  const TFont* Font = nullptr;  // null: the default dialog font
  String FiltersInitialDir;
  TColor Background = 0;
  bool EnableAlphaChannel = false;
  // The pixels the effect works on (the selection's rectangle), ie24RGB.
  TIEBitmap* Original = nullptr;
  // In: the page shown first (its Operation) and the values of every page.
  // Out, after OK: the chosen page's operation and the values set.
  TIEImageEffect* Effect = nullptr;
  // Called with the dialog before it is shown.
  std::function<void(TObject* Form)> OnShow;
};

// What the dialog hands back.
struct TIEPreviewsDialogAnswer {
  TPRPreviewsParams Params;
  QStringList Log;
  String UndoCaption;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  // Whether the dialog left the place it was centred on.
  bool Moved = false;
};

// The dialog is a window with two image views, so it lives in the view
// layer; the processing object reaches it through this interface, which the
// start-up installs. Without it the dialog commands raise "The previews
// dialog is not available".
class TIEPreviewsDialog {
 public:
  virtual ~TIEPreviewsDialog() = default;
  // Shows the dialog modally; true when it was closed with OK.
  virtual bool Execute(const TIEPreviewsDialogRequest& Request, TIEPreviewsDialogAnswer& Answer) = 0;
};

// Installs the dialog (null removes it); returns the one replaced.
TIEPreviewsDialog* IESetPreviewsDialog(TIEPreviewsDialog* Dialog);
TIEPreviewsDialog* IEPreviewsDialog();
