// The codecs of the built-in formats, handed to the format registry. A codec
// adds its line here; a format whose codec is missing keeps its registry
// entry (it is named and detected) but is never offered for reading or writing.
//
//   IERegisterStandardCodec(ioJPEG, &IEReadJpegStream, &IEWriteJpegStream);
//
// Codecs that depend on an outside library loaded at run time register only
// when it loads (or register here and withdraw with IEUnregisterStandardCodec).
#include "imaging/startup/standard_codecs.h"

#include "imaging/metadata/format_registry.h"

#include "imaging/codecs/bmp_reader.h"
#include "imaging/codecs/bmp_writer.h"
#include "imaging/codecs/gif_reader.h"
#include "imaging/codecs/gif_writer.h"
#include "imaging/codecs/ico_reader.h"
#include "imaging/codecs/hdphoto_codec.h"
#include "imaging/codecs/wmf_render.h"
#include "imaging/codecs/ico_writer.h"
#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/codecs/pcx_codec.h"
#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/png_writer.h"
#include "imaging/codecs/pxm_codec.h"
#include "imaging/codecs/tga_codec.h"
#include "imaging/codecs/wbmp_codec.h"
#include "imaging/codecs/webp_codec.h"
#include "imaging/io/raw_camera.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/mio/mio_format_handlers.h"
#include "imaging/container/metadata_utilities.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_writer.h"
#include "imaging/tiff/ps_writer.h"
#include "imaging/tiff/psd_codec.h"
#include "imaging/tiff/raw_bitmap.h"

void IERegisterBuiltInCodecs() {
  IERegisterStandardCodec(ioJPEG, &IEReadJpegStream, &IEWriteJpegStream);
  IERegisterStandardCodec(ioTIFF, &IEReadTIFFImageStream, &IEWriteTIFFStream, &TIFFPageCount);
  IERegisterStandardCodec(ioPNG, &LoadPNGStream, &SavePNGStream);
  IERegisterStandardCodec(ioBMP, &IEReadBMPStream, &IEWriteBMPStream);
  IERegisterStandardCodec(ioGIF, &IEReadGIFStream, &SaveGIFStream, &GIFFrameCount);
  IERegisterStandardCodec(ioICO, &IEReadICOStream, &IEWriteICOStream, &ICOImageCount);
  IERegisterStandardCodec(ioCUR, &IEReadCURStream, {}, &CURImageCount);
  IERegisterStandardCodec(ioPXM, &LoadPXMStream, &SavePXMStream);
  IERegisterStandardCodec(ioWBMP, &LoadWBMPStream, &SaveWBMPStream);
  IERegisterStandardCodec(ioPCX, &IEReadPCXStream, &SavePCXStream);
  IERegisterStandardCodec(ioDCX, &LoadDCXStream, &SaveDCXStream, &DCXPageCount);
  IERegisterStandardCodec(ioTGA, &IEReadTGAStream, &IEWriteTGAStream);
  IERegisterStandardCodec(ioJP2, &LoadJ2000Stream, &SaveJP2Stream);
  IERegisterStandardCodec(ioJ2K, &LoadJ2000Stream, &SaveJ2KStream);
  IERegisterStandardCodec(ioWEBP, &LoadWebPStream, &SaveWebPStream, &WebPFrameCount);
  IERegisterStandardCodec(ioHDP, &LoadHDPStream, &SaveHDPStream);
  IERegisterStandardCodec(ioWMF, &LoadWMFStream, {});
  IERegisterStandardCodec(ioPSD, &IEReadPSDStream, &IEWritePSDStream);
  IERegisterStandardCodec(ioPS, {}, &SavePSStream);
  IERegisterStandardCodec(ioBMPRAW, &IEReadRawBitmapStream, &SaveRawBitmapStream);
  IERegisterStandardCodec(ioRAW, &LoadRAWStream, {});
  // Formats read through outside libraries that open the file or document
  // themselves: the single-image front end loads them by their handler.
  IERegisterFormatHandler(ioZIPARCHIVE, IEArchiveFormatHandler());
  IERegisterFormatHandler(ioPDF, IEPdfFormatHandler());
  for (const TIOFileType video : {ioAVI, ioMPEG, ioWMV}) IERegisterFormatHandler(video, IEVideoFormatHandler());
}
