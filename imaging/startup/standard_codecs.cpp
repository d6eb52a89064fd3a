// The codecs of the built-in formats, handed to the format registry in each
// format's handler with both front ends' load and save steps and the
// format's content probes. A codec
// adds its line here; a format whose codec is missing keeps its registry
// entry (it is named and detected) but is never offered for reading or writing.
//
//   RegisterCodec(ioJPEG, &IEReadJpegStream, &IEWriteJpegStream);
//
// Codecs that depend on an outside library loaded at run time register only
// when it loads (or register here and withdraw with IEUnregisterStandardCodec).
#include "imaging/startup/standard_codecs.h"
#include "imaging/startup/dicom_frame_steps.h"

#include "imaging/metadata/format_registry.h"

#include "imaging/codecs/bmp_reader.h"
#include "imaging/codecs/bmp_writer.h"
#include "imaging/codecs/gif_reader.h"
#include "imaging/codecs/gif_writer.h"
#include "imaging/codecs/ico_reader.h"
#include "imaging/codecs/hdphoto_codec.h"
#include "imaging/codecs/wmf_render.h"
#include "imaging/dicom/dicom_reader.h"
#include "imaging/dicom/dicom_writer.h"
#include "imaging/codecs/ico_writer.h"
#include "imaging/codecs/jpeg2000_codec.h"
#include "imaging/codecs/pcx_codec.h"
#include "imaging/codecs/png_reader.h"
#include "imaging/codecs/png_writer.h"
#include "imaging/codecs/pxm_codec.h"
#include "imaging/codecs/tga_codec.h"
#include "imaging/codecs/wbmp_codec.h"
#include "imaging/documents/page_documents.h"
#include "imaging/documents/svg_import.h"
#include "imaging/documents/svg_writer.h"
#include "imaging/codecs/webp_codec.h"
#include "imaging/io/content_probes.h"
#include "imaging/io/io_load_steps.h"
#include "imaging/io/camera_raw/camera_raw.h"
#include "imaging/jpeg/jpeg_reader.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/mio/mio_format_handlers.h"
#include "imaging/mio/mio_format_steps.h"
#include "imaging/tiff/tiff_pages.h"
#include "imaging/tiff/tiff_reader.h"
#include "imaging/tiff/tiff_writer.h"
#include "imaging/psd_postscript/ps_writer.h"
#include "imaging/psd_postscript/psd_codec.h"
#include "imaging/tiff/headerless_pixels.h"
#include "imaging/view/layer_file.h"

namespace {

// Registers Handler with the multi-frame front end's steps of the code and
// the built-in content probes of the format.
void RegisterWithSteps(TIOFileType Code, TIEFormatHandler Handler) {
  // A handler that brings no save step keeps the front end's own (a PDF is
  // read by its handler, written by the front end's member), so that a
  // refusal says why instead of failing without a word.
  if (!Handler.Save) Handler.Save = IEFrontEndSaveStep(Code);
  IEAddMultiFrameSteps(Code, Handler);
  Handler.Probes = IEStandardContentProbes(Code);
  IERegisterFormatHandler(Code, std::move(Handler));
}

// The single-image front end's load and save steps of the code.
TIEFormatHandler FrontEndSteps(TIOFileType Code) {
  TIEFormatHandler handler;
  handler.Load = IEFrontEndLoadStep(Code);
  handler.Save = IEFrontEndSaveStep(Code);
  return handler;
}

// One format's handler: its codec and the front ends' steps.
void RegisterCodec(TIOFileType Code, TIEReadImageStream Read, TIEWriteImageStream Write,
                   TIECountImageStream Count = {}, TIEBeginPageDocument BeginDocument = {}) {
  TIEFormatHandler handler = FrontEndSteps(Code);
  handler.Read = std::move(Read);
  handler.Write = std::move(Write);
  handler.Count = std::move(Count);
  handler.BeginDocument = std::move(BeginDocument);
  RegisterWithSteps(Code, std::move(handler));
}

}  // namespace

void IERegisterBuiltInCodecs() {
  // Formats the front end has steps for but the library no codec: named
  // and detected, refused until a codec comes.
  for (const TIOFileType code : IEFrontEndStepCodes()) RegisterWithSteps(code, FrontEndSteps(code));
  RegisterCodec(ioJPEG, &IEReadJpegStream, &IEWriteJpegStream);
  RegisterCodec(ioTIFF, &IEReadTIFFImageStream, &IEWriteTIFFStream, &TIFFPageCount);
  RegisterCodec(ioPNG, &LoadPNGStream, &SavePNGStream);
  RegisterCodec(ioBMP, &IEReadBMPStream, &IEWriteBMPStream);
  RegisterCodec(ioGIF, &IEReadGIFStream, &SaveGIFStream, &GIFFrameCount);
  RegisterCodec(ioICO, &IEReadICOStream, &IEWriteICOStream, &ICOImageCount);
  RegisterCodec(ioCUR, &IEReadCURStream, {}, &CURImageCount);
  RegisterCodec(ioPXM, &LoadPXMStream, &SavePXMStream);
  RegisterCodec(ioWBMP, &LoadWBMPStream, &SaveWBMPStream);
  RegisterCodec(ioPCX, &IEReadPCXStream, &SavePCXStream);
  RegisterCodec(ioDCX, &LoadDCXStream, &SaveDCXStream, &DCXPageCount);
  RegisterCodec(ioTGA, &IEReadTGAStream, &IEWriteTGAStream);
  RegisterCodec(ioJP2, &LoadJ2000Stream, &SaveJP2Stream);
  RegisterCodec(ioJ2K, &LoadJ2000Stream, &SaveJ2KStream);
  RegisterCodec(ioWEBP, &LoadWebPStream, &SaveWebPStream, &WebPFrameCount);
  RegisterCodec(ioHDP, &LoadHDPStream, &SaveHDPStream);
  RegisterCodec(ioWMF, &LoadWMFStream, {});
  RegisterCodec(ioPSD, &IEReadPSDStream, &IEWritePSDStream);
  RegisterCodec(ioPS, {}, &SavePSStream, {}, &IEBeginPSDocument);
  TIEFormatHandler svg = FrontEndSteps(ioSVG);
  svg.Write = &IEWriteSVGStream;
  svg.ImportDrawing = &IEImportSVGDrawing;
  svg.LoadsWithoutCodec = true;
  svg.WriteViewLayers = &IEWriteViewLayersSVG;
  RegisterWithSteps(ioSVG, std::move(svg));
  RegisterCodec(ioBMPRAW, &IEReadRawBitmapStream, &SaveRawBitmapStream);
  RegisterCodec(ioRAW, &LoadRAWStream, {});
  RegisterCodec(ioDICOM, &IEReadDicomStream, &IEWriteDicomStream, &IEDicomStreamImageCount);
  // A DICOM file holds every frame of a multi-frame save.
  TIEFormatHandler dicom = *IEFormatHandler(ioDICOM);
  IEAddDicomFrameSaveSteps(dicom);
  dicom.InjectTags = &IEInjectDicomTags;
  IERegisterFormatHandler(ioDICOM, std::move(dicom));
  // Formats read through outside libraries that open the file or document
  // themselves: the single-image front end loads them by their handler.
  RegisterWithSteps(ioZIPARCHIVE, IEArchiveFormatHandler());
  TIEFormatHandler pdf = IEPdfFormatHandler();
  pdf.Write = &IEWritePDFStream;
  pdf.BeginDocument = &IEBeginPDFDocument;
  pdf.WriteViewLayers = &IEWriteViewLayersPDF;
  pdf.AddViewLayersPage = &IEAddViewLayersPDFPage;
  RegisterWithSteps(ioPDF, std::move(pdf));
  for (const TIOFileType video : {ioAVI, ioMPEG, ioWMV}) RegisterWithSteps(video, IEVideoFormatHandler());
  // Layer files load into and save from the image view's layers.
  RegisterWithSteps(ioLYR, IELayerFileFormatHandler());
}
