// Dialog positions and the colour and font dialogs.
#include "imaging/pixel/dialog_routines.h"

#include "imaging/pixel/settings_values.h"
#include "platform/graphics/font.h"
#include "platform/widgets/dialogs.h"

#include <optional>

namespace {

constexpr int32_t kPositionOffset = 16000;
constexpr int32_t kPositionBase = 32767;

// The point the dialog goes to, or none for the platform's own placement. It
// travels packed, as in a component's Tag, so an out-of-range point becomes (0, 0).
std::optional<TPoint> DialogPlace(int32_t X, int32_t Y) {
  if (X == 0 && Y == 0) return std::nullopt;
  return UnpackDialogPosition(PackDialogPosition(X, Y));
}

// Hands the custom colours back to the settings however the dialog ends.
class CustomColorsWriteBack {
 public:
  explicit CustomColorsWriteBack(String& Colors) : fColors(Colors) {}
  ~CustomColorsWriteBack() { IEPixelSettings().SetColorDialogCustomColors(fColors); }
  CustomColorsWriteBack(const CustomColorsWriteBack&) = delete;
  CustomColorsWriteBack& operator=(const CustomColorsWriteBack&) = delete;

 private:
  String& fColors;
};

}  // namespace

int32_t PackDialogPosition(int32_t X, int32_t Y) {
  if (X < -kPositionOffset || X > kPositionOffset || Y < -kPositionOffset || Y > kPositionOffset) return 0;
  return (Y + kPositionOffset) * kPositionBase + (X + kPositionOffset);
}

TPoint UnpackDialogPosition(int32_t Packed) {
  if (Packed == 0) return {0, 0};
  return {Packed % kPositionBase - kPositionOffset, Packed / kPositionBase - kPositionOffset};
}

bool ExecuteColorDialog(TColor& Color, int32_t X, int32_t Y) {
  String customColors = IEPixelSettings().ColorDialogCustomColors();
  CustomColorsWriteBack writeBack(customColors);
  TColor chosen = Color;
  if (!::ExecuteColorDialog(chosen, customColors, DialogPlace(X, Y))) return false;
  Color = chosen;
  return true;
}

bool ExecuteFontDialog(TFont* Font, int32_t X, int32_t Y) {
  if (!Font) return false;
  TFont chosen = *Font;
  if (!::ExecuteFontDialog(chosen, DialogPlace(X, Y))) return false;
  Font->Assign(chosen);
  return true;
}
