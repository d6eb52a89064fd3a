// The records of the formats that are part of the library, handed to the
// format registry: one line a format, in the registry's order, which is the
// order of its entries (and so which entry an extension finds first). Each
// record is filled beside its codec, in the codec's own layer; a format is
// added with its record there and its line here.
#include "imaging/startup/standard_codecs.h"

#include "imaging/codecs/codec_formats.h"
#include "imaging/dicom/dicom_format.h"
#include "imaging/documents/document_formats.h"
#include "imaging/io/io_formats.h"
#include "imaging/jpeg/jpeg_format.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/mio/mio_format_handlers.h"
#include "imaging/psd_postscript/psd_ps_formats.h"
#include "imaging/tiff/tiff_formats.h"
#include "imaging/view/layer_file.h"

void IERegisterBuiltInCodecs() {
  IERegisterFormatHandler(IETIFFFormat());
  IERegisterFormatHandler(IEGIFFormat());
  IERegisterFormatHandler(IEJPEGFormat());
  IERegisterFormatHandler(IEPCXFormat());
  IERegisterFormatHandler(IEBMPFormat());
  IERegisterFormatHandler(IEBMPRAWFormat());
  IERegisterFormatHandler(IEICOFormat());
  IERegisterFormatHandler(IECURFormat());
  IERegisterFormatHandler(IEPNGFormat());
  IERegisterFormatHandler(IEDICOMFormat());
  IERegisterFormatHandler(IEWMFFormat());
  IERegisterFormatHandler(IEEMFFormat());
  IERegisterFormatHandler(IETGAFormat());
  IERegisterFormatHandler(IEPXMFormat());
  IERegisterFormatHandler(IEWBMPFormat());
  IERegisterFormatHandler(IEJP2Format());
  IERegisterFormatHandler(IEJ2KFormat());
  IERegisterFormatHandler(IEPSFormat());
  IERegisterFormatHandler(IEWithViewLayers(IEPDFFormat()));
  IERegisterFormatHandler(IEDCXFormat());
  IERegisterFormatHandler(IERAWFormat());
  IERegisterFormatHandler(IEPSDFormat());
  IERegisterFormatHandler(IEIEVFormat());
  IERegisterFormatHandler(IEALLFormat());
  IERegisterFormatHandler(IELayerFileFormat());
  IERegisterFormatHandler(IEWithViewLayers(IESVGFormat()));
  IERegisterFormatHandler(IEHDPFormat());
  IERegisterFormatHandler(IEDDSFormat());
  IERegisterFormatHandler(IEHEIFFormat());
  IERegisterFormatHandler(IEWebPFormat());
  IERegisterFormatHandler(IESystemFormat());
  // Known to the front ends without an entry of their own.
  IERegisterFormatHandler(IEZipArchiveFormat());
  IERegisterFormatHandler(IEAVIFormat());
  IERegisterFormatHandler(IEMPEGFormat());
  IERegisterFormatHandler(IEWMVFormat());
  IERegisterFormatHandler(IEPlugInPDFFormat(ioIMAGEMAGICK_PDF));
  IERegisterFormatHandler(IEPlugInPDFFormat(ioLEGACYPDF));
  IERegisterFormatHandler(IEImageMagickHEIFFormat());
}
