// EXIF thumbnails read and written as the TIFF pages they are.
#include "imaging/tiff/exif_thumbnails.h"

#include "imaging/container/exif_orientation.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/exif/exif_block.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/tiff_params.h"
#include "imaging/pixel/progress.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_writer.h"
#include "platform/rtl/streams.h"

#include <algorithm>
#include <memory>

namespace {

// The values of the EXIF TIFF at the stream's position into Values; the
// directories of its chain. A block the reader cannot follow is an expected
// outcome of outside bytes: what was read stays.
int32_t ReadValues(TStream* Stream, TIOParams& Values) {
  try {
    return IEReadTIFFParams(Stream, &Values, /*TranslateBase=*/true, /*IsEXIFData=*/true);
  } catch (const Exception&) {
    return 0;
  }
}

// One pass of the TIFF reader's thumbnail mode over page Params's
// TIFF_ImageIndex() of the EXIF TIFF at the stream's position; false when the
// page did not read (Bitmap may then hold a part of it).
bool ReadThumbnailPage(TIEBitmap* Bitmap, TStream* Stream, TIOParams* Params) {
  bool aborting = false;
  TProgressRec progress = ProgressInitAbortOnly(aborting, true);
  int32_t pages = 0;
  try {
    LoadTIFFStream(Bitmap, Stream, pages, Params, progress,
                   {.TranslateBase = true, .IgnoreAlpha = true, .IsExifThumb = true});
  } catch (const Exception&) {
    return false;
  }
  return !aborting;
}

void EmptyBitmap(TIEBitmap* Bitmap) {
  if (Bitmap != nullptr) Bitmap->FreeImage(true);
}

// The thumbnail page of an EXIF block is the second directory; a block with
// one directory keeps its thumbnail (if any) in the first.
int32_t ThumbnailPageIndex(int32_t DirectoryCount) { return std::max(0, std::min(DirectoryCount - 1, 1)); }

// A thumbnail candidate that holds something other than black.
bool Usable(TIEBitmap& Bitmap) { return !Bitmap.IsEmpty() && !Bitmap.IsAllBlack(); }

std::unique_ptr<TIEParamsImage> NewImage() { return TIEBitmap::NewParamsImage(); }

int32_t AppendPage(TStream* Block, TIEBitmap* Thumbnail, TIOParams* Params, TProgressRec& Progress) {
  return SaveTIFFStream(Block, /*Insert=*/true, Thumbnail, Params, Progress);
}

constexpr TIEExifThumbnailImages kImages{&NewImage, &IEDecodePendingExifThumbnail, &AppendPage};

}  // namespace

const TIEExifThumbnailImages& IETIFFExifThumbnailImages() { return kImages; }

void IEDecodePendingExifThumbnail(const TIEPendingExifThumbnail& Pending, TIEBitmap* Bitmap) {
  if (Bitmap == nullptr) return;
  TReadOnlyMemoryStream stream(Pending.Block.empty() ? nullptr : Pending.Block.data(), int64_t(Pending.Block.size()));
  // The values first, as the block's parse read them: they tell which page
  // holds the thumbnail.
  TIOParams values{TIOParams::TScratch{}};
  const int32_t numi = ReadValues(&stream, values);
  if (numi > 0) {
    values.SetImageIndex(ThumbnailPageIndex(numi));
    stream.SetPosition(0);
    if (!ReadThumbnailPage(Bitmap, &stream, &values)) EmptyBitmap(Bitmap);
  }
  IEApplyExifOrientation(Bitmap, Pending.Orientation);
}

bool IEReadExifFromStream(TStream* Stream, TIOParams* Params, bool ReadXMP) {
  if (Stream == nullptr || Params == nullptr) return true;
  TStreamPositionGuard guard(Stream);
  const int64_t start = guard.Start();

  // A thumbnail still pending is replaced, not decoded.
  Params->SetEXIF_PendingThumbnail(nullptr);
  if (Params->EXIF_Bitmap() == nullptr) Params->SetEXIF_Bitmap(std::make_unique<TIEBitmap>());
  TIEBitmap* thumb = Params->EXIF_Bitmap();
  EmptyBitmap(thumb);

  TIOParams temp{TIOParams::TScratch{}};
  ReadValues(Stream, temp);
  IECopyExifData(&temp, Params, false);
  Params->EXIF_HasEXIFData = true;
  // The first directory of a camera raw file describes its raw image: none
  // of its entries is carried into an image saved from it.
  for (auto* list : {&Params->EXIF_Unmodelled, &Params->EXIF_SourceForms})
    std::erase_if(*list, [](const TIOEXIFFields::TUnmodelledEntry& E) { return E.Directory == E.Image; });
  if (ReadXMP) Params->SetXMP_Info(temp.XMP_Info());

  TIEBitmap a, b;
  for (int32_t page = 0; page < 2; ++page) {
    temp.SetImageIndex(page);
    Stream->SetPosition(start);
    ReadThumbnailPage(page == 0 ? &a : &b, Stream, &temp);
  }

  // The narrower usable image is the thumbnail; an empty or all-black image
  // does not compete, and of two as wide the first wins.
  const bool useA = Usable(a), useB = Usable(b);
  TIEBitmap* chosen = nullptr;
  if (useA && (!useB || a.Width() <= b.Width()))
    chosen = &a;
  else if (useB)
    chosen = &b;
  if (chosen != nullptr) thumb->Assign(chosen);
  return true;
}
