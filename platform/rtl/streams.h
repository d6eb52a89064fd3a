// Byte streams: the abstract TStream and its memory and file forms.
// Read and Write return what they really moved; ReadBuffer and WriteBuffer
// raise EReadError / EWriteError on a short transfer, so nothing is hidden.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
using enum TSeekOrigin;

class TStream : public TObject {
 public:
  // Bytes actually read (0 at the end); never more than Count.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Bytes actually written; fewer than Count means the medium refused them.
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // New position; seeking before 0 is refused with EStreamError.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize);
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soBeginning); }

  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source's position (Count 0: the whole of Source
  // from its start); raises on a short read or write. Returns the bytes copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);
};

// Growable stream over its own block of memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(fData.size()); }
  void SetSize(int64_t NewSize) override;
  void Clear();
  uint8_t* Memory() { return fData.data(); }
  const uint8_t* Memory() const { return fData.data(); }
  std::vector<uint8_t>& Bytes() { return fData; }
  void LoadFromStream(TStream* Source);
  void LoadFromFile(const String& FileName);
  void SaveToStream(TStream* Dest);
  void SaveToFile(const String& FileName);

 private:
  std::vector<uint8_t> fData;
  int64_t fPosition = 0;
};

// Read-only stream over memory that it neither copies nor frees; reading
// past the end reads nothing, writing is refused (returns 0).
class TReadOnlyMemoryStream : public TStream {
 public:
  // A missing block or a negative size reads as an empty stream.
  TReadOnlyMemoryStream(const void* Data, int64_t Size)
      : fData(static_cast<const uint8_t*>(Data)), fSize(Data != nullptr && Size > 0 ? Size : 0) {}
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return fSize; }
  const uint8_t* Memory() const { return fData; }

 private:
  const uint8_t* fData;
  int64_t fSize;
  int64_t fPosition = 0;
};

// File open modes, as the platform combines them.
enum : uint32_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
  // Share modes are accepted and ignored: Linux has no mandatory locks.
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
};

// Why FileName names no file when it is a symbolic link to nothing
// (`it is a symbolic link to "TARGET", which does not exist`); empty otherwise.
String DanglingLinkReason(const String& FileName);

// Stream over a file. Opening failures raise EFOpenError / EFCreateError with
// the file name; Read/Write report short transfers by their result.
class TFileStream : public TStream {
 public:
  TFileStream(const String& FileName, uint32_t Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;
  const String& FileName() const { return fFileName; }
  int Handle() const { return fHandle; }
  // Flushes written data to the disk (fsync); false when the system refuses.
  bool FlushToDisk();

 protected:
  // Adopts an open descriptor (closed by the destructor); for the save helper.
  TFileStream(const String& FileName, int Handle, std::nullptr_t);
  // Closes the descriptor; false when close() reported a delayed write error.
  bool CloseHandle();

 private:
  String fFileName;
  int fHandle = -1;
};

// Sets a stream's position back to where it was at construction when the
// scope ends, also on the way of an exception. A stream that refuses even
// that is left where it is rather than raising from a destructor.
class TStreamPositionGuard {
 public:
  explicit TStreamPositionGuard(TStream* Stream) : fStream(Stream), fPosition(Stream->Position()) {}
  ~TStreamPositionGuard() {
    try {
      fStream->SetPosition(fPosition);
    } catch (...) {
    }
  }
  TStreamPositionGuard(const TStreamPositionGuard&) = delete;
  TStreamPositionGuard& operator=(const TStreamPositionGuard&) = delete;

  // The position at construction.
  int64_t Start() const { return fPosition; }
  // Goes back there now (and again at the end of the scope).
  void Restore() { fStream->SetPosition(fPosition); }

 private:
  TStream* fStream;
  int64_t fPosition;
};
