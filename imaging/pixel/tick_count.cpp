#include "imaging/pixel/tick_count.h"

#include "platform/os/system_info.h"

uint32_t GetTickCountMs() { return GetTickCount(); }

bool TickTimeElapsed(uint32_t Start, uint32_t Limit) { return TickTimeElapsedAt(Start, Limit, GetTickCountMs()); }
