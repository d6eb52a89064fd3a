// What the program asks of the machine and the session: the temporary
// folder, memory, a millisecond tick, processors, the screen's colour depth
// and whether the session is remote.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

// The system temporary folder (QDir::tempPath) with a trailing '/'.
String GetTempFolder();

struct TMemoryStatus {
  uint32_t MemoryLoad = 0;  // percent of physical memory in use
  uint64_t TotalPhys = 0;   // bytes
  uint64_t AvailPhys = 0;   // bytes
};

// Physical memory the process may use: the machine's, or the memory limit
// of the control group the process runs in when that is smaller. Never 0.
uint64_t GetPhysicalMemorySize();
// Memory available for new allocations without swapping (the kernel's
// estimate), bounded like GetPhysicalMemorySize.
uint64_t GetAvailableMemorySize();
// Both at once, with the load in percent; false when nothing could be read.
bool GetMemoryStatus(TMemoryStatus& Status);

// Milliseconds of a monotonic clock that never goes back; the 32-bit form
// wraps after about 49.7 days, as callers of the platform expect.
uint32_t GetTickCount();
uint64_t GetTickCount64();

// The processors this process may run on (at least 1).
int32_t GetProcessorCount();

// True in a session reached over the network: SSH_CONNECTION or SSH_CLIENT
// set (an ssh login, X forwarded or not), or XRDP_SESSION set (an xrdp
// desktop). Other remote desktops that leave no trace in the environment
// are not recognised.
bool IsRemoteSession();

// Bits per pixel of the primary screen; 24 without a screen.
int32_t GetScreenColorDepth();
