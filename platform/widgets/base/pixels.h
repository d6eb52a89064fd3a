// Sizes in logical pixels. Qt scales logical pixels to the screen itself,
// so the design sizes of the windows hold as they are: a size written for
// 96 pixels per inch "scaled by the window's pixels per inch" stays the
// same number here, or it would be scaled twice.
#pragma once

#include <cstdint>

class QWidget;

constexpr int32_t kDesignPixelsPerInch = 96;

// The pixels per inch a window reports to sizes written for 96: always 96.
constexpr int32_t PixelsPerInch(const QWidget* /*Window*/ = nullptr) { return kDesignPixelsPerInch; }
// MulDiv(Value, the window's pixels per inch, 96): Value itself.
constexpr int32_t ScaleForWindow(int32_t Value, const QWidget* Window = nullptr) {
  return int32_t(int64_t(Value) * PixelsPerInch(Window) / kDesignPixelsPerInch);
}
