// TIEVirtualImageList: many images kept without holding them all in memory.
// Every image's pixels live in one backing store (an unnamed temporary file,
// or a memory stream when disk use is off); only the most recently used ones,
// at most MaxImagesInMemory + 1, are brought into memory at a time, the
// least recently used being written back and released first.
//
// Callers hold opaque image handles (the address of the image's record),
// read and write images through them, and may borrow an image as a
// TIEBitmap and hand it back. One recursive lock makes the store safe to
// use from several threads; SaveToStream, LoadFromStream, SetImageIdentifier
// and GetImageFilePos do not take it (the caller must not run them while
// another thread uses the store).
//
// Data block of an image, rows bottom-up (the last image row first): Height
// rows of ((Width x BitCount + 31) div 32) x 4 bytes; for ie8p the palette,
// 256 entries of (b, g, r); with alpha one byte holding the alpha channel's
// Full flag, then Height alpha rows of ((Width x 8 + 31) div 32) x 4 bytes.
//
// Stream form ("VIRTUALIMAGELIST", version 1): the tag as a length-prefixed
// 8-bit string, the version byte, Int32 N, N records of 48 bytes (position,
// size, address 0, lent, has alpha, access, -, width, height, bit count,
// pixel format, -, identifier), then the N data blocks in list order.
//
// When the backing store cannot grow (full disk, size limit, no memory) the
// image that needed the room is not added: the Add operations return null
// and LastError says why.
#pragma once

#include "imaging/container/ie_file_buffer.h"
#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TBitmap;
class TIEBaseBitmap;
class TIEBitmap;
class TStream;

// The 32-bit identifier hash of a text (MurmurHash2 over its UTF-16 code
// units, seed 0x9747B28C); "abc" gives 0x1C94221B.
uint32_t IEHashIdentifier(const String& Value);

class TIEVirtualImageList {
 public:
  // One image of the store; its address is the image handle.
  struct TImageRecord {
    int64_t position = 0;       // where the data block begins in the backing store
    int64_t size = 0;           // bytes of the data block
    void* address = nullptr;    // the block while in memory
    uint8_t lent = 0;           // 1 while lent out as a bitmap
    uint8_t hasAlpha = 0;       // the block carries an alpha channel
    TIEDataAccess access = iedWrite;  // how the block was last brought in
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    TIEPixelFormat pixelFormat = ieNull;
    uint32_t identifier = 0;    // IEHashIdentifier of the identifier text, 0 for none
  };

  // Descriptor: the temporary file's name prefix (empty: "~ietemp").
  TIEVirtualImageList(const String& Descriptor, bool UseDisk);
  ~TIEVirtualImageList();
  TIEVirtualImageList(const TIEVirtualImageList&) = delete;
  TIEVirtualImageList& operator=(const TIEVirtualImageList&) = delete;

  // Grows the store for ImageCount images of that size before many adds.
  void PrepareSpaceFor(int32_t Width, int32_t Height, int32_t Bitcount, int32_t ImageCount);

  // A new image with room reserved and undefined pixels; null when the
  // store cannot hold it (LastError) or the size is invalid.
  void* AddBlankImage(int32_t Width, int32_t Height, int32_t Bitcount, TIEPixelFormat PixelFormat, bool HasAlpha,
                      bool MapNow);
  // A copy of bitmap (brought into memory; the NoMap form keeps it in memory
  // only while fewer than MaxImagesInMemory images are there, discarding
  // none for it, and else writes it straight into the backing store). Null
  // for a null or empty bitmap or when the store cannot hold it.
  void* AddIEBitmap(TIEBaseBitmap* bitmap);
  void* AddIEBitmapNoMap(TIEBaseBitmap* bitmap);
  // A copy of a platform bitmap (converted to a container first).
  void* AddBitmap(TBitmap* bitmap);
  // The dxsrc x dysrc region at (xsrc, ysrc) of a platform bitmap of 1, 8 or
  // 24 bits per pixel; other depths are converted to 24 bits first. Parts
  // of the region outside the bitmap stay black.
  void* AddBitmapRect(TBitmap* bitmap, int32_t xsrc, int32_t ysrc, int32_t dxsrc, int32_t dysrc);

  // The stored image into bitmap (a copy of the lent bitmap while lent out).
  void CopyToIEBitmap(void* image, TIEBitmap* bitmap);
  // bitmap replaces the stored image. False when the store cannot hold it.
  bool CopyFromIEBitmap(void* image, TIEBitmap* bitmap);

  // Lends the image as a bitmap the caller may change (the same bitmap,
  // counted, when already lent); null when it cannot be brought in.
  TIEBitmap* GetBitmap(void* image);
  // Gives a lent bitmap back; with changed its pixels are stored first.
  void ReleaseBitmap(TIEBitmap* bitmap, bool changed);
  void ReleaseBitmapByImage(void* image, bool changed);

  // Removes the image; the handle must belong to the store.
  void Delete(void* image);

  int32_t GetImageWidth(void* image);
  int32_t GetImageHeight(void* image);
  int32_t GetImageBitCount(void* image);
  TIEPixelFormat GetImagePixelFormat(void* image);
  // The pixel block (rows bottom-up) and palette of the image; valid until
  // the image is next discarded from memory.
  void* GetImageBits(void* image, TIEBitmapOrigin& origin);
  void* GetImagePalette(void* image);
  // The first alpha row; null without alpha or with an opaque alpha.
  void* GetAlphaBits(void* image, TIEBitmapOrigin& origin);
  int64_t GetImageFilePos(void* image) const;
  void SetImageIdentifier(void* image, const String& Value);
  void* GetImageByIdentifier(const String& value);

  // -1 when the handle is not the store's.
  int32_t FindImageIndex(void* image);
  // Null for -1; an index outside the list raises EListError.
  void* GetImageFromIndex(int32_t index);
  int32_t ImageCount();

  void SaveToStream(TStream* Stream, const TIEProgressEvent& OnProgress = {}, TObject* Sender = nullptr);
  // False for another tag; a stream that ends early raises EReadError and
  // leaves the store empty.
  bool LoadFromStream(TStream* Stream, const TIEProgressEvent& OnProgress = {}, TObject* Sender = nullptr);

  int32_t MaxImagesInMemory() const { return fMaxImagesInMemory; }
  void SetMaxImagesInMemory(int32_t Value) { fMaxImagesInMemory = Value; }
  int32_t ImagesInMemory() const { return fImagesInMemory; }
  // Size the backing store is kept at, its growth step and the end of its used part.
  int64_t StorageSize() const { return fSize; }
  uint32_t AllocationBlock() const { return fAllocationBlock; }
  int64_t InsertPosition() const { return fInsPos; }
  bool UseDisk() const { return fUseDisk; }
  // The backing store's own limit in bytes (0: none but the disk's space).
  int64_t MaxStorageSize() const { return fMaxStorageSize; }
  void SetMaxStorageSize(int64_t Value);
  // Why the last operation that needed room failed; empty after success.
  String LastError();
  // The backing store, for tests and diagnostics.
  TIEFileBuffer* FileBuffer() const { return fMemMap.get(); }

 private:
  struct TFreeBlock {
    int64_t position;
    uint32_t size;
  };
  struct TBorrowing {
    TImageRecord* image;
    std::unique_ptr<TIEBitmap> bitmap;
    int32_t count;
  };

  void Initialize();
  bool ReallocateStorage();
  void ClearImages();
  void DeleteImageAt(int32_t index, bool remove);
  void DiscardImage(TImageRecord* rec);
  void DiscardOldestImage();
  void DiscardAllImages();
  void MapImage(TImageRecord* rec, TIEDataAccess access);
  void MergeFreeBlocks();
  bool AllocateImageSpace(TImageRecord* rec, int32_t Width, int32_t Height, int32_t Bitcount,
                          TIEPixelFormat PixelFormat, bool HasAlpha, bool MapNow);
  void CopyStoredImageTo(TImageRecord* rec, TIEBitmap* bitmap);
  TBorrowing* FindLentBitmap(TImageRecord* rec);
  TBorrowing* FindBorrowing(TIEBitmap* bitmap);
  TImageRecord* Record(void* image) const { return static_cast<TImageRecord*>(image); }
  void WriteBlock(TImageRecord* rec, TIEBaseBitmap* bitmap, bool NoMap);

  std::unique_ptr<TIEFileBuffer> fMemMap;
  bool fUseDisk;
  int64_t fSize = 0;
  std::vector<std::unique_ptr<TImageRecord>> fImageInfo;
  std::vector<TImageRecord*> fToDiscardList;
  std::vector<TFreeBlock> fFreeBlocks;
  int64_t fInsPos = 0;
  uint32_t fAllocationBlock = 262144;
  int32_t fMaxImagesInMemory = 10;
  int32_t fImagesInMemory = 0;
  std::vector<TBorrowing> fBmpToRelease;
  uint32_t fLastVImageSize = 0;
  String fDescriptor;
  int64_t fMaxStorageSize = 0;
  String fLastError;
  std::recursive_mutex fLock;
};
