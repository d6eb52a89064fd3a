// TIEFileBuffer: pixels kept in a temporary file instead of memory. Parts of
// the file are "mapped" into private buffers: a mapped part is read from the
// file when it is mapped (if asked) and written back when it is unmapped (if
// asked), so a buffer is a copy, never a view of the file.
//
// The file is created atomically (exclusive create, mode 0600) in the
// configured temporary folder and unlinked at once, so it has no name while
// it is used and disappears with the process even after a crash. Its space is
// reserved when it is created: a store that reports success can hold every
// byte it was sized for.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TStream;

class TIEFileBuffer {
 public:
  TIEFileBuffer();
  ~TIEFileBuffer();
  TIEFileBuffer(const TIEFileBuffer&) = delete;
  TIEFileBuffer& operator=(const TIEFileBuffer&) = delete;

  // Releases any earlier store, then makes a new one of InSize bytes: with
  // UseDisk a file "<folder><Descriptor>-XXXXXXXX.tmp" in the temporary
  // folder (IETempFolder), otherwise a memory stream. False, with nothing
  // allocated, when the file cannot be created, the folder lacks the space,
  // or InSize is negative. A temporary file may take at most half of the
  // free space of its folder, so that one oversized image cannot fill a disk.
  bool AllocateFile(int64_t InSize, const String& Descriptor, bool UseDisk);
  bool IsAllocated() const { return fStream != nullptr; }
  // Frees every mapped buffer (nothing is written back: the store goes with
  // them) and closes the store.
  void DeAllocate();
  // Bytes the store holds (0 when not allocated).
  int64_t Size() const { return fSize; }
  // The name the file had when it was created (it is unlinked at once); empty
  // for a memory store.
  const String& FileName() const { return fFileName; }

  // A private buffer of InSize bytes standing for the store's bytes at InPos;
  // filled from the store when DataAccess holds iedRead. Null when no memory
  // can be had, the range lies outside the store, or the read comes up short.
  void* Map(int64_t InPos, int64_t InSize, TIEDataAccess DataAccess);
  // Writes the buffer back when it was mapped with iedWrite, then frees it.
  // False when the write came up short (the buffer is freed anyway) and
  // WriteFailed() stays true from then on. Null and unknown pointers do
  // nothing and give true.
  bool UnMap(void* Ptr);
  // UnMap of every mapped buffer, the last mapped first.
  bool UnMapAll();
  // Number of buffers currently mapped.
  int32_t MappedCount() const { return int32_t(fMaps.size()); }
  // Some write-back has failed since the store was allocated.
  bool WriteFailed() const { return fWriteFailed; }

  // Copies InSize bytes at InPos of this store to the same place of Dest,
  // in pieces of at most 1 MiB, after unmapping everything on both. False
  // when either store is not allocated, the range lies outside either, or a
  // read or write comes up short.
  bool CopyTo(TIEFileBuffer* Dest, int64_t InPos, int64_t InSize);

  // ---- What the image store needs besides ----

  // Gives the store NewSize bytes, keeping what lies below the smaller size
  // (a shrinking store writes back everything mapped first; mapped buffers
  // stay valid while it grows). A grown file reads as zeros
  // there and has its new space reserved. False, with the store unchanged
  // and LastError saying why, when the store is not allocated, NewSize is
  // negative or above SizeLimit, or the disk (or memory) lacks the space.
  bool ReAllocateFile(int64_t NewSize);
  // Writes Size bytes of Source at DestPos straight into the store; false
  // when the store is not allocated, the range lies outside it, or the write
  // comes up short.
  bool CopyFrom(int64_t DestPos, const void* Source, int64_t Size);
  // Unmaps everything, then copies InSize bytes from InPos into Dest at its
  // position. False when the store is not allocated, the range lies outside
  // it, or a read or write comes up short.
  bool CopyTo(TStream* Dest, int64_t InPos, int64_t InSize);
  // The stream under the store (null when not allocated), to fill it at once.
  TStream* Stream() const { return fStream.get(); }

  // The largest size AllocateFile and ReAllocateFile accept, 0 for no limit
  // of its own (the disk's free space and the memory still bound it).
  int64_t SizeLimit() const { return fSizeLimit; }
  void SetSizeLimit(int64_t Value) { fSizeLimit = Value < 0 ? 0 : Value; }
  // Why the last AllocateFile or ReAllocateFile failed; empty after success.
  const String& LastError() const { return fLastError; }

 private:
  struct TMapping {
    void* Buffer;
    int64_t Pos;
    int64_t Size;
    TIEDataAccess Access;
  };

  std::unique_ptr<TStream> fStream;
  String fFileName;
  int64_t fSize = 0;
  std::vector<TMapping> fMaps;
  bool fWriteFailed = false;
  bool fUseDisk = false;
  int64_t fSizeLimit = 0;
  String fLastError;
};
