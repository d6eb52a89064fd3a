// Small value helpers used all over the imaging library: exchange, minimum,
// maximum and clamps.
#pragma once

#include "imaging/pixel/ie_types.h"

#include <cstdint>
#include <utility>

class TFont;

// --- Exchange -------------------------------------------------------------

// Exchanges the contents of two variables of one type (every scalar, record,
// string and dynamic array the library swaps).
template <typename T>
inline void SwapValues(T& A, T& B) {
  using std::swap;
  swap(A, B);
}

// Exchanges the attributes of two font objects, not the objects: charset,
// colour, height, name and style, in that order.
void SwapFontAttributes(TFont& FontA, TFont& FontB);

// --- Minimum, maximum, clamps ------------------------------------------------

// One of two values by a condition.
inline int32_t IEChooseInt(bool Condition, int32_t A, int32_t B) { return Condition ? A : B; }
inline double IEChooseFloat(bool Condition, double A, double B) { return Condition ? A : B; }

// For equal values the second operand is answered.
constexpr double FloatMin(double A, double B) { return A < B ? A : B; }
constexpr double FloatMax(double A, double B) { return A > B ? A : B; }

constexpr int32_t IntMin(int32_t A, int32_t B) { return A < B ? A : B; }
constexpr int32_t IntMax(int32_t A, int32_t B) { return A > B ? A : B; }
constexpr uint32_t DWordMax(uint32_t A, uint32_t B) { return A > B ? A : B; }
constexpr int64_t Int64Min(int64_t A, int64_t B) { return A < B ? A : B; }
constexpr int64_t Int64Max(int64_t A, int64_t B) { return A > B ? A : B; }
inline const void* PointerMin(const void* A, const void* B) {
  return reinterpret_cast<uintptr_t>(A) < reinterpret_cast<uintptr_t>(B) ? A : B;
}

constexpr int32_t IntMin3(int32_t A, int32_t B, int32_t C) { return IntMin(IntMin(A, B), C); }
constexpr int32_t IntMax3(int32_t A, int32_t B, int32_t C) { return IntMax(IntMax(A, B), C); }
constexpr int32_t IntMin4(int32_t A, int32_t B, int32_t C, int32_t D) { return IntMin(IntMin(A, B), IntMin(C, D)); }

// Lo when V < Lo, else Hi when V > Hi, else V: Lo wins when Lo > Hi.
constexpr int32_t ClampInt(int32_t V, int32_t Lo, int32_t Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }
constexpr double ClampFloat(double V, double Lo, double Hi) { return V < Lo ? Lo : (V > Hi ? Hi : V); }

// The channel clamp of every colour conversion.
constexpr uint8_t ClampByte(int32_t V) { return V < 0 ? uint8_t(0) : (V > 255 ? uint8_t(255) : uint8_t(V)); }
// The clamp of 16-bit samples.
constexpr uint16_t ClampWord(int32_t V) { return V < 0 ? uint16_t(0) : (V > 65535 ? uint16_t(65535) : uint16_t(V)); }
