#include "imaging/tiff/exif_tiff_passes.h"

#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_writer.h"

namespace {

void ExifRead(TIEBitmap* Bitmap, TStream* Stream, int32_t& numi, TIOParams* Params, TProgressRec& Progress,
              bool ParamsOnly, bool IsExifThumb, bool IsEXIFData) {
  LoadTIFFStream(Bitmap, Stream, numi, Params, Progress,
                 {.ParamsOnly = ParamsOnly,
                  .TranslateBase = true,
                  .IgnoreAlpha = true,
                  .IsExifThumb = IsExifThumb,
                  .IsEXIFData = IsEXIFData});
}

}  // namespace

TIEExifTiffCodec IETIFFExifPasses() { return {&ExifRead, &SaveTIFFStream}; }

void IESaveParamsTIFFBlock(TStream* Stream, TIOParams* Params, TProgressRec& Progress) {
  SaveTIFFStream(Stream, /*Insert=*/false, nullptr, Params, Progress);
}

void IELoadParamsTIFFBlock(TStream* Stream, TIOParams* Params, TProgressRec& Progress) {
  int32_t numi = 0;
  LoadTIFFStream(nullptr, Stream, numi, Params, Progress, {.ParamsOnly = true, .IgnoreAlpha = true});
}
