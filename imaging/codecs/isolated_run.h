// Running an outside library over untrusted bytes in a forked child. Some
// decoders do not survive every damaged file (they write through pointers
// they never checked, or loop); in a child a crash or a hang costs the one
// load, never the program. The child shares only the blocks made with
// TIESharedBlock with us.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// A block of memory that a forked child writes and we read; unmapped when
// it goes. Data() is null when the block could not be made.
class TIESharedBlock {
 public:
  explicit TIESharedBlock(size_t Size);
  ~TIESharedBlock();
  TIESharedBlock(const TIESharedBlock&) = delete;
  TIESharedBlock& operator=(const TIESharedBlock&) = delete;
  uint8_t* Data() const { return fData; }
  size_t Size() const { return fSize; }

 private:
  size_t fSize;
  uint8_t* fData;
};

enum class TIEIsolatedResult { Done, NotStarted, TimedOut, Died };

// Runs Work in a child process (its standard output and error go nowhere)
// and waits up to TimeoutMs for it; a child that takes longer is killed.
// Done means the child returned from Work; what Work found it reports
// through shared blocks.
TIEIsolatedResult IERunIsolated(const std::function<void()>& Work, int32_t TimeoutMs);
