// Save dispatch of TVazuzAdIO: the output's file-type code comes from the
// caller, the name's extension or the record in use; the built-in codes go
// to their per-format save methods and every other registered format is
// written through its registry function inside the standard work bracket.
// A file save goes to a temporary file beside the target that replaces it
// only when the writer succeeded, so a failed save leaves the old file alone.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/io_threads.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/exif_fields.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/file_name_helpers.h"
#include "imaging/pixel/progress.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <memory>

namespace {

bool ImageMagickAvailable() {
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  return settings != nullptr && settings->PlugInAvailable(TIEPlugIns{iepiImageMagick});
}

bool RegisteredWriter(TIOFileType Code) {
  const TIEFileFormatInfo* entry = IEFormatInfoFromType(Code);
  return entry != nullptr && static_cast<bool>(entry->WriteFunction);
}

// Codes saved without an image check first: PDF, layers and SVG documents
// may be written from a view's layers alone.
bool NeedsBitmapCheck(TIOFileType Code) { return Code != ioPDF && Code != ioLYR && Code != ioSVG; }

// The writers of the generic road take 1-bit or 24-bit images.
void ConvertForGenericWriter(TIEBitmap* Bitmap) {
  if (Bitmap->PixelFormat() != ie1g && Bitmap->PixelFormat() != ie24RGB) Bitmap->SetPixelFormat(ie24RGB);
}

}  // namespace

TIOFileType IEFileNameToFileType(const String& FileName, bool AllowAVI, bool UseRegistry) {
  const String ext = ExtractFileExtLower(FileName, true);
  if (ext.isEmpty()) return ioUnknown;
  TIEGlobalSettings* settings = IEGetGlobalSettings();
  const auto in = [&ext](const char* List) { return ExtIsInFilterList(ext, String::fromLatin1(List)); };

  if (settings != nullptr && ExtIsInFilterList(ext, settings->WICFileTypes())) return ioSYSTEM;
  if (in("*.JPEG;*.JPG;*.JPE;*.JIF;*.JFIF")) return ioJPEG;
  if (in("*.JP2")) return ioJP2;
  if (in("*.J2K;*.JPC;*.J2C")) return ioJ2K;
  if (in("*.PCX")) return ioPCX;
  if (in("*.DCX")) return ioDCX;
  if (in("*.GIF")) return ioGIF;
  if (in("*.TIFF;*.TIF;*.FAX;*.G3F;*.G3N")) return ioTIFF;
  if (in("*.PNG")) return ioPNG;
  if (in("*.BMP;*.DIB;*.RLE")) return ioBMP;
  if (in("*.TARGA;*.TGA;*.VDA;*.ICB;*.VST")) return ioTGA;
  if (in("*.PXM;*.PBM;*.PGM;*.PPM")) return ioPXM;
  if (in("*.ICO")) return ioICO;
  if (in("*.WBMP")) return ioWBMP;
  if (in("*.PS;*.EPS")) return ioPS;
  if (in("*.PDF;*.PDFA;*.EPDF"))
    return settings != nullptr && settings->ActivePDFEngine(false) != ieenNone ? ioPDF : ioUnknown;
  if (in("*.PSD;*.PSB")) return ioPSD;
  if (in("*.HDP;*.WDP;*.JXR")) return ioHDP;
  if (in("*.DDS")) return ioDDS;
  if (in("*.HEIC;*.HEIF;*.HEICS;*.AVCS;*.HEIFS;*.AVIF;*.AVIFS")) {
    if (IEFormatInfoFromType(ioHEIF) != nullptr) return ioHEIF;
    return ImageMagickAvailable() ? TIOFileType(8197) : ioHEIF;
  }
  if (in("*.7Z;*.TAR;*.ZIP;*.ZIPX;*.BZIP2;*.BZ2;*.GZIP;*.CAB;*.RAR;*.EPUB;*.ISO;*.CHM;*.LZH")) return ioZIPARCHIVE;
  if (in("*.WEBP")) {
    if (IEFormatInfoFromType(ioWEBP) != nullptr) return ioWEBP;
    return ImageMagickAvailable() ? ioIMAGEMAGICK_WEBP : ioWEBP;
  }
  if (in("*.DICOM;*.DCM;*.DIC;*.V2")) return ioDICOM;
  if (in("*.IEN;*.VAZUZAD;*.LYR")) return ioLYR;
  if (in("*.CUR")) return ioCUR;
  if (in("*.EMF")) return ioEMF;
  if (in("*.WMF")) return ioWMF;
  if (in("*.IEV")) return ioIEV;
  if (in("*.ALL")) return ioALL;
  if (in("*.SVG")) return ioSVG;
  if (in("*.CRW;*.CR2;*.CR3;*.DNG;*.NEF;*.RAW;*.RAF;*.X3F;*.ORF;*.SRF;*.MRW;*.DCR;*.BAY;*.PEF;*.SR2;*.ARW;*.KDC;"
         "*.MEF;*.3FR;*.K25;*.ERF;*.CAM;*.CS1;*.DC2;*.DCS;*.FFF;*.MDC;*.MOS;*.NRW;*.PTX;*.PXN;*.RDC;*.RW2;*.RWL;"
         "*.IIQ;*.SRW"))
    return ioRAW;
  if (AllowAVI && in("*.AVI")) return ioAVI;
  if (UseRegistry) {
    if (TIEFileFormatInfo* info = IEFormatInfoFromExtension(ext)) return info->FileType;
  }
  return ioUnknown;
}


// A save of an edited (resized, cropped, turned) image writes the size it has.
static void FollowSavedImageSize(TIOParams* Params, const TIEBitmap* Bitmap) {
  if (Params == nullptr || Bitmap == nullptr || Bitmap->IsEmpty()) return;
  IEFollowExifImageSize(*Params, Bitmap->Width(), Bitmap->Height());
}

void TVazuzAdIO::SaveToFile(const String& FileName, TIOFileType ImageFormat) {
  if (FileName.isEmpty()) return;
  TIOParams* params = GetParams();
  TIOFileType code = ImageFormat > 0 ? ImageFormat : IEFileNameToFileType(FileName, false, true);
  // The ImageMagick library on the system is not yet its codec: only a
  // registered WebP writer of the plug-in takes the save over, else a WebP
  // save would end with nothing written and no reason given.
  if (code == ioWEBP && ImageMagickAvailable() && RegisteredWriter(ioIMAGEMAGICK_WEBP)) code = ioIMAGEMAGICK_WEBP;
  if (code == ioUnknown) code = params->FileType;
  if (code == ioUnknown) code = ioJPEG;

  if (NeedsBitmapCheck(code)) CheckBitmap(true);
  FollowSavedImageSize(params, fIEBitmap);
  if (const TIEFormatHandler* handler = IEFormatHandler(code); handler != nullptr && handler->Save) {
    handler->Save(*this, {.FileName = FileName});
    return;
  }

  // Generic road: the registry's writer.
  TIEFileFormatInfo* entry = IEFormatInfoFromType(code);
  if (entry == nullptr || !entry->WriteFunction) {
    fAborting = true;
    return;
  }
  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, static_cast<TIEIOMethodType_LoadSaveFileFT>(&TVazuzAdIO::SaveToFile), FileName,
                        code);
    return;
  }
  fAborting = true;
  TProgressRec progress = MakeProgress();
  if (!PrepareBitmap(true, {}, false)) {
    DoFinishWork(ieftAfterSave);
    return;
  }
  TIEFinishWorkGuard finish(this, ieftAfterSave);
  DoStartWork(ieftBeforeSave);
  ConvertForGenericWriter(fIEBitmap);
  if (IEGetGlobalSettings()->AutoSetBitDepth()) params->UpdateBitDepth(fIEBitmap->PixelFormat(), entry->FileType);

  fLastError.clear();
  std::unique_ptr<TSafeSaveStream> opened;
  try {
    opened = std::make_unique<TSafeSaveStream>(FileName, ExpectedFileState(FileName));
  } catch (const Exception& e) {
    fLastError = e.Message();  // read-only, changed meanwhile, folder not writable
    throw;
  }
  TSafeSaveStream& stream = *opened;
  fAborting = false;
  params->Filename = FileName;
  params->FileType = entry->FileType;
  try {
    entry->WriteFunction(&stream, fIEBitmap, params, progress);
  } catch (...) {
    const String failure = stream.WriteFailure();
    if (failure.isEmpty()) throw;
    fAborting = true;
    fLastError = failure;
    throw EWriteError(failure);
  }
  if (!stream.WriteFailure().isEmpty()) {
    fLastError = stream.WriteFailure();
    fAborting = true;
  }
  if (stream.Size() == 0) fAborting = true;
  if (fAborting) {
    stream.Discard();  // the file that was there stays as it was
    finish.Finish();
    return;
  }
  if (!stream.Commit(&fLastError)) {
    fAborting = true;
    finish.Finish();
    return;
  }
  NoteFileWritten(FileName);
  params->Filename = FileName;
  params->FileType = entry->FileType;
  finish.Finish();
}

void TVazuzAdIO::SaveToStream(TStream* Stream, TIOFileType FileType) {
  if (Stream == nullptr) {
    fAborting = true;
    return;
  }
  TIOParams* params = GetParams();
  TIOFileType code = FileType;
  if (code == ioUnknown) code = params->FileType;
  if (code == ioUnknown) code = ioJPEG;

  if (NeedsBitmapCheck(code)) CheckBitmap(true);
  FollowSavedImageSize(params, fIEBitmap);
  if (const TIEFormatHandler* handler = IEFormatHandler(code); handler != nullptr && handler->Save) {
    handler->Save(*this, {.Stream = Stream});
    return;
  }

  if (IsBackgroundRun()) {
    TIEIOThread::Create(this, static_cast<TIEIOMethodType_LoadSaveStreamFT>(&TVazuzAdIO::SaveToStream), Stream,
                        code);
    return;
  }
  TIEFileFormatInfo* entry = IEFormatInfoFromType(code);
  if (entry == nullptr || !entry->WriteFunction) {
    fAborting = true;
    return;
  }
  fAborting = false;
  TProgressRec progress = MakeProgress();
  if (!PrepareBitmap(true, {}, false)) {
    DoFinishWork(ieftAfterSave);
    return;
  }
  ConvertForGenericWriter(fIEBitmap);
  TIEFinishWorkGuard finish(this, ieftAfterSave);
  DoStartWork(ieftBeforeSave);
  params->FileType = entry->FileType;
  entry->WriteFunction(Stream, fIEBitmap, params, progress);
  finish.Finish();
}
