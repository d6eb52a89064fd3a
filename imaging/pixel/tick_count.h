// A wrapping millisecond tick and the elapsed-time test across its wrap.
#pragma once

#include <cstdint>

// The system's millisecond tick counter, 32-bit and wrapping.
uint32_t GetTickCountMs();
// True when at least Limit milliseconds have passed since Start, counting
// across a wrap of the counter.
bool TickTimeElapsed(uint32_t Start, uint32_t Limit);
// The same against a given "now" (what TickTimeElapsed does with the counter).
constexpr bool TickTimeElapsedAt(uint32_t Start, uint32_t Limit, uint32_t Now) { return uint32_t(Now - Start) >= Limit; }
