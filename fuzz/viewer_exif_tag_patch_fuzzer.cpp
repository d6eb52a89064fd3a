// The tag patcher that rates and labels photos in place, over hostile JPEG
// headers: every kind of edit, one at a time and together, ends in a result
// without a crash or an overread, a refusal says why, and a patched file
// takes the same edit again as already done (a value written over the
// block's own parts would not read back where the patcher looks).
#include "imaging/metadata/tiff_tags.h"
#include "viewer/core/exif_tag_patch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

TExifTagEdit Edit(TExifDirectory Directory, uint16_t Tag, TExifTagEdit::TKind Kind) {
  TExifTagEdit e;
  e.Directory = Directory;
  e.Tag = Tag;
  e.Kind = Kind;
  return e;
}

TExifTagEdit Comment(const char* Text) {
  TExifTagEdit e = Edit(TExifDirectory::Exif, kExifTagUserComment, TExifTagEdit::TKind::SetUndefined);
  e.Bytes.assign(kExifUserCommentASCII, kExifUserCommentASCII + 8);
  for (const char* c = Text; *c; ++c) e.Bytes.push_back(uint8_t(*c));
  return e;
}

const std::vector<TExifTagEdit>& Edits() {
  static const std::vector<TExifTagEdit> edits = [] {
    using K = TExifTagEdit::TKind;
    std::vector<TExifTagEdit> v;
    TExifTagEdit rating = Edit(TExifDirectory::Image, kExifTagXPRating, K::SetShort);
    rating.Short = 4;
    v.push_back(rating);
    v.push_back(Comment("Work"));
    v.push_back(Comment("A comment longer than any label, to be appended"));
    TExifTagEdit unicode = Edit(TExifDirectory::Exif, kExifTagUserComment, K::SetUnicodeComment);
    unicode.Text = QStringLiteral("Stra\u00DFe \u65E5\u672C");
    v.push_back(unicode);
    TExifTagEdit ref = Edit(TExifDirectory::Gps, 0x0001, K::SetValue);  // GPSLatitudeRef, inline
    ref.Type = 2;
    ref.Count = 2;
    ref.Bytes = {'N', 0};
    v.push_back(ref);
    TExifTagEdit latitude = Edit(TExifDirectory::Gps, 0x0002, K::SetValue);  // three RATIONALs
    latitude.Type = 5;
    latitude.Count = 3;
    for (uint32_t part : {48u, 1u, 8u, 1u, 3012u, 100u})
      for (int i = 0; i < 4; ++i) latitude.Bytes.push_back(uint8_t(part >> (8 * i)));
    v.push_back(latitude);
    v.push_back(Edit(TExifDirectory::Image, kExifTagXPRating, K::Remove));
    v.push_back(Edit(TExifDirectory::Exif, kExifTagUserComment, K::Remove));
    v.push_back(Edit(TExifDirectory::Image, 0x010F, K::Remove));  // Make
    return v;
  }();
  return edits;
}

void Check(const std::vector<uint8_t>& Jpeg, const std::vector<TExifTagEdit>& Edits) {
  std::vector<uint8_t> out;
  String reason;
  const TExifPatchResult r = PatchJpegExifTags(Jpeg, Edits, out, reason);
  if (r == TExifPatchResult::Failed && reason.isEmpty()) std::abort();
  if ((r == TExifPatchResult::Patched) != !out.empty()) std::abort();
  if (r != TExifPatchResult::Patched) return;
  // The new segment still fits its length field.
  if (out.size() > Jpeg.size() + 65535) std::abort();
  std::vector<uint8_t> again;
  String why;
  const TExifPatchResult second = PatchJpegExifTags(out, Edits, again, why);
  const bool removesOnly = Edits.size() == 1 && Edits[0].Kind == TExifTagEdit::TKind::Remove;
  // A tag written twice into one directory is removed one entry at a time.
  if (removesOnly ? second == TExifPatchResult::Failed : second != TExifPatchResult::Unchanged) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 17)) return 0;
  const std::vector<uint8_t> jpeg(Data, Data + Size);
  for (const TExifTagEdit& e : Edits()) Check(jpeg, {e});
  // Several edits at once, as the metadata windows send them.
  Check(jpeg, {Edits()[0], Edits()[1], Edits()[5]});
  return 0;
}
