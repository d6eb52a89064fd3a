// The frame information record: what a multi-frame container keeps for each
// frame, and a thumbnail view for each thumbnail (which stored image holds
// the pixels and the cached thumbnail, the file name, display time, texts and
// the views' placement fields), and its stream form inside snapshots.
//
// Stream form (little-endian; texts as a 32-bit character count and UTF-16
// code units): image index (i32), cache index (i32, only with SaveCache),
// Background (i32), Filename, ID (i32), DTime (f64), Tag (i64), TopText,
// InfoText, BottomText, Checked (u8), userDict as JSON text (empty without
// one). Older snapshot versions store some fields in other forms; the version
// byte of the snapshot selects the layout when reading.
#pragma once

#include "imaging/metadata/ie_dictionary.h"
#include "platform/rtl/rtl_types.h"

#include <concepts>
#include <cstdint>
#include <memory>

class TStream;

// What the views show for a frame.
enum TIESourceType : uint8_t { iestDefault, iestFileIcon, iestFolderIcon, iestDeviceIcon, iestCustomImage };

// An image list that turns image handles into list indexes and back (the
// image store of the multi-frame container).
template <typename T>
concept TIEImageIndexList = requires(T& List, void* Image, int32_t Index) {
  { List.FindImageIndex(Image) } -> std::convertible_to<int32_t>;
  { List.GetImageFromIndex(Index) } -> std::convertible_to<void*>;
};

class TIEImageInfo {
 public:
  explicit TIEImageInfo(TObject* Parent_);
  ~TIEImageInfo();
  TIEImageInfo(const TIEImageInfo&) = delete;
  TIEImageInfo& operator=(const TIEImageInfo&) = delete;

  // Writes the stream form. Images and Caches hold image and cacheImage; a
  // null list writes the index -1.
  template <TIEImageIndexList L>
  void SaveToStream(TStream* Stream, bool SaveCache, L* Images, L* Caches) const {
    WriteIndex(Stream, Images ? int32_t(Images->FindImageIndex(image)) : -1);
    if (SaveCache) WriteIndex(Stream, Caches ? int32_t(Caches->FindImageIndex(cacheImage)) : -1);
    SaveFieldsToStream(Stream);
  }

  // Reads a record written by SaveToStream (or an older layout, by the
  // snapshot's StreamVersion; LoadCache must match the writer's SaveCache).
  // A null list gives no handle. A stream that ends inside the record raises
  // EReadError and no record is made.
  template <TIEImageIndexList L>
  static std::unique_ptr<TIEImageInfo> CreateFromStream(TObject* Parent, TStream* Stream, uint8_t StreamVersion,
                                                        bool LoadCache, L* Images, L* Caches) {
    auto info = std::make_unique<TIEImageInfo>(Parent);
    const int32_t imageIndex = ReadIndex(Stream);
    info->image = Images ? static_cast<void*>(Images->GetImageFromIndex(imageIndex)) : nullptr;
    if (LoadCache) {
      const int32_t cacheIndex = ReadIndex(Stream);
      info->cacheImage = Caches ? static_cast<void*>(Caches->GetImageFromIndex(cacheIndex)) : nullptr;
    }
    info->LoadFieldsFromStream(Stream, StreamVersion);
    return info;
  }

  // The part of the stream form after the image indexes.
  void SaveFieldsToStream(TStream* Stream) const;
  void LoadFieldsFromStream(TStream* Stream, uint8_t StreamVersion);

  TObject* parent = nullptr;     // the owning container or view (borrowed)
  void* image = nullptr;         // handle in the image store (the store's)
  void* cacheImage = nullptr;    // handle in the thumbnail store (the store's)
  int32_t X = 0, Y = 0;          // kept for the views
  int32_t row = 0, col = 0;      // kept for the views
  TColor Background = clWhite;   // red in the low byte
  String Filename;
  int32_t ID = -1;
  double DTime = 100;            // display time in milliseconds
  String TopText, BottomText, InfoText;
  TRect InternalRect;            // kept for the views
  int64_t Tag = 0;
  void* userPointer = nullptr;   // the caller's (borrowed)
  std::unique_ptr<TIEDictionary> userDict;
  TIESourceType SourceType = iestDefault;
  bool Checked = false;
  TDateTime CreateDate = 0, EditDate = 0;
  int64_t FileSize = 0;
  int32_t FileTypeIndex = 0;     // kept for the views
  AnsiString Hash;               // kept for the views
  bool Filtered = false;
  int32_t ImageOriginalWidth = 0, ImageOriginalHeight = 0;
  bool OnDemand = false;

 private:
  static void WriteIndex(TStream* Stream, int32_t Index);
  static int32_t ReadIndex(TStream* Stream);
};
