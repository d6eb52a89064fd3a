// Layer files through the I/O component: the header, loading into the
// attached view or flattened into the image, and saving; and the attached
// view's layers saved as an SVG or PDF document.
#include "imaging/view/layer_file.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/page_documents.h"
#include "imaging/documents/pdf_layers.h"
#include "imaging/documents/svg_layers.h"
#include "imaging/io/io_format_bodies.h"
#include "imaging/io/io_work_bracket.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/layers/image_layer.h"
#include "imaging/layers/layer_merge.h"
#include "imaging/layers/layer_stream.h"
#include "imaging/metadata/format_record_parts.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/layer_flatten.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <cstring>
#include <memory>

namespace {

constexpr char kMagic[] = "VAZUZADLAYERS";
constexpr int kMagicLength = 13;

// The component's view when it is an image view; the layers need one.
TVazuzAdView* ImageViewOf(TVazuzAdIO& IO) { return dynamic_cast<TVazuzAdView*>(IO.AttachedVazuzAd()); }

TIEProgressEvent ProgressOf(TVazuzAdIO& IO) {
  return [&IO](TObject*, int32_t Percent) {
    if (IO.OnProgress) IO.OnProgress(&IO, Percent);
  };
}

// Every layer of the document flattened into Bitmap; false when Stream is no
// layer file.
bool FlattenDocument(TStream* Stream, TIEBitmap* Bitmap) {
  TIEPlainLayerOwner owner;
  TIELayersDocumentInfo info;
  if (!IELayersLoadFromStream(Stream, &owner, owner.Layers, info)) return false;
  // A document without its background is drawn over an empty one of the
  // canvas size.
  if (owner.Layers.empty() || !info.FirstIsLayer0 || owner.Layers.front()->Kind() != ielkImage) {
    auto background = std::make_unique<TIEImageLayer>(&owner);
    const int32_t w = std::max(1, info.Width), h = std::max(1, info.Height);
    IECheckLayerDrawable(w, h);
    background->Bitmap()->Allocate(w, h, clWhite, 0);
    owner.Layers.insert(owner.Layers.begin(), std::move(background));
  }
  TIEBitmap merged;
  IEFlattenLayers(owner.Layers, int32_t(owner.Layers.size()) - 1, merged, clWhite);
  Bitmap->Assign(&merged);
  return true;
}

void FinishLoad(TVazuzAdIO& IO, const String& FileName, bool Append) {
  TIOParams* p = IO.GetParams();
  // Appending layers keeps the name of the first file.
  if (!(Append && !p->Filename.isEmpty())) p->Filename = FileName;
  p->FileType = ioLYR;
}

bool LoadLayerStream(TVazuzAdIO& IO, TStream* Stream, const String& FileName, bool Append, bool ParamsOnly) {
  IO.SetAborting(false);
  IO.SetLastError(String());
  IO.DoStartWork(ieftBeforeLoad);
  TIEFinishWorkGuard finish(&IO, ieftAfterLoad);
  TIOParams* params = IO.GetParams();
  bool read = false;
  try {
    const int64_t start = Stream->Position();
    if (ParamsOnly) {
      read = IEReadLayerFileHeader(Stream, params, nullptr);
    } else if (params->IEN_GetThumbnail) {
      TIEBitmap thumbnail;
      read = IEReadLayerFileHeader(Stream, params, &thumbnail);
      if (read && thumbnail.Width() > 1) {
        IO.IEBitmap()->Assign(&thumbnail);
      } else if (read) {
        // No thumbnail stored: the whole document flattened, view or not.
        Stream->SetPosition(start);
        read = FlattenDocument(Stream, IO.IEBitmap());
      }
    } else if (TVazuzAdView* view = ImageViewOf(IO)) {
      read = view->LayersLoadFromStream(Stream, Append, ProgressOf(IO));
    } else {
      read = IEReadLayerFileHeader(Stream, params, nullptr);
      Stream->SetPosition(start);
      read = read && FlattenDocument(Stream, IO.IEBitmap());
    }
  } catch (...) {
    IO.SetAborting(true);
    ieio::KeepExceptionMessage(IO);
    throw;
  }
  if (!read) {
    IO.SetAborting(true);
    IO.SetLastError(String::fromLatin1("This is not a layer file"));
    return finish.Finish(false);
  }
  FinishLoad(IO, FileName, Append);
  if (!ParamsOnly) {
    IO.Update();
    IO.ClearModified(true);
  }
  return finish.Finish(true);
}

bool LoadStep(TVazuzAdIO& IO, const TIEFrontEndLoad& Load) {
  if (Load.Stream) return LoadLayerStream(IO, Load.Stream, String(), Load.Append, Load.ParamsOnly);
  IO.SetAborting(true);
  TFileStream file(Load.FileName, fmOpenRead | fmShareDenyWrite);
  return LoadLayerStream(IO, &file, Load.FileName, Load.Append, Load.ParamsOnly);
}

// The layers of the component's view, or its image as the one layer.
void WriteLayers(TVazuzAdIO& IO, TStream* Stream, bool SelectedOnly) {
  TIOParams* p = IO.GetParams();
  const int32_t version = p->IEN_SaveAsVersion >= kIELayersOldestTarget ? p->IEN_SaveAsVersion : kIELayersVersion;
  if (TVazuzAdView* view = ImageViewOf(IO)) {
    view->LayersSaveToStream(Stream, p->IEN_Compression, SelectedOnly, !p->IEN_StoreBackground, false, true,
                             ProgressOf(IO), version);
    return;
  }
  IO.CheckBitmap(true);
  TIEPlainLayerOwner owner;
  auto layer = std::make_unique<TIEImageLayer>(&owner);
  layer->SetBitmapEx(*IO.IEBitmap());
  TIELayersSaveOptions options;
  options.Compression = p->IEN_Compression;
  options.Version = version;
  options.Description = p->IEN_Description;
  options.Thumbnail = IO.IEBitmap();
  IELayersSaveToStream(Stream, {layer.get()}, options);
}

void SaveStep(TVazuzAdIO& IO, const TIEFrontEndSave& Save) {
  IO.SetAborting(true);
  IO.SetLastError(String());
  IO.DoStartWork(ieftBeforeSave);
  TIEFinishWorkGuard finish(&IO, ieftAfterSave);
  // Failures are told through Aborting and LastError, not raised.
  try {
    if (Save.Stream) {
      WriteLayers(IO, Save.Stream, Save.SelectedOnly);
    } else {
      // A write that falls short (disk full) fails with the save's own
      // message, whatever the layer writer or its codecs made of it.
      const TFileState expected = IO.ExpectedFileState(Save.FileName);
      SafeSaveToFileOrRaise(
          Save.FileName, [&](TStream& S) { WriteLayers(IO, &S, Save.SelectedOnly); }, &expected);
      IO.GetParams()->Filename = Save.FileName;
      IO.GetParams()->FileType = ioLYR;
    }
    IO.SetAborting(false);
  } catch (const std::exception& e) {
    IO.SetLastError(String::fromUtf8(e.what()));
  }
}

// The registry's stream reader: the document flattened, or its head alone.
void ReadLayerFileStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                         bool ParamsOnly) {
  (void)Progress;
  const int64_t start = Stream->Position();
  if (!IEReadLayerFileHeader(Stream, Params, nullptr)) throw EIEException("This is not a layer file");
  if (ParamsOnly) return;
  Stream->SetPosition(start);
  FlattenDocument(Stream, Bitmap);
}

// The registry's stream writer: the image as the one layer of a file.
void WriteLayerFileStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  (void)Progress;
  TIEPlainLayerOwner owner;
  auto layer = std::make_unique<TIEImageLayer>(&owner);
  layer->SetBitmapEx(*Bitmap);
  TIELayersSaveOptions options;
  options.Compression = Params->IEN_Compression;
  options.Version = Params->IEN_SaveAsVersion;
  options.Description = Params->IEN_Description;
  options.Thumbnail = Bitmap;
  IELayersSaveToStream(Stream, {layer.get()}, options);
}

}  // namespace

bool IEReadLayerFileHeader(TStream* Stream, TIOParams* Params, TIEBitmap* Thumbnail) {
  TStreamPositionGuard keep(Stream);
  TIELayerReader r(Stream, Stream->Size());
  if (r.Remaining() < kIELayersHeadSize) return false;
  const std::vector<uint8_t> magic = r.Bytes(kMagicLength);
  if (std::memcmp(magic.data(), kMagic, kMagicLength) != 0) return false;
  const int32_t version = r.I32(), compression = r.I32(), count = r.I32();
  if (version <= 0) return false;
  int32_t width = 0, height = 0;
  String description;
  std::vector<uint8_t> thumbnail;
  if (version >= 7000) {
    width = r.I32(), height = r.I32();
    description = r.Text();
    if (version >= 8002) r.Bool();
    // Without a stored thumbnail the layer records follow at once.
    const bool hasThumbnail = r.Bool();
    if (hasThumbnail && Thumbnail && version >= 7003) {
      const int64_t at = r.Position();
      const int32_t size = r.I32();
      if (size < 4 || size > r.End() - at) throw EIEException("Layer thumbnail size is out of range");
      thumbnail = r.Bytes(size - 4);
    } else if (hasThumbnail && Thumbnail && r.Remaining() > 0) {
      // Older files keep a PNG without a length; its reader finds its end.
      thumbnail = r.Bytes(r.Remaining());
    }
  }
  Params->IEN_Compression = compression;
  Params->SetIENInfo(version, count);
  Params->IEN_Description.clear();
  Params->SetImageCount(1);
  if (version >= 7000) {
    Params->IEN_Description = description;
    Params->SetWidth(width);
    Params->SetHeight(height);
    Params->OriginalWidth = width;
    Params->OriginalHeight = height;
  }
  Params->FileType = ioLYR;
  if (Thumbnail && !thumbnail.empty()) {
    TReadOnlyMemoryStream data(thumbnail.data(), int64_t(thumbnail.size()));
    std::unique_ptr<TVazuzAdIO> io = TVazuzAdIO::CreateFromBitmap(Thumbnail);
    if (!io->LoadFromStream(&data)) throw EIEException("The layer file's thumbnail cannot be read");
  }
  return true;
}

namespace {

bool WriteViewLayersSVG(TVazuzAdIO& IO, TStream* Stream, TProgressRec& Progress) {
  TVazuzAdView* view = ImageViewOf(IO);
  if (!view) return false;
  const TIOParams* p = IO.GetParams();
  IEWriteSVGLayersDocument(String(), Stream, *view, p->SVG_ImageCompression, p->SVG_Title, Progress);
  return true;
}

bool WriteViewLayersPDF(TVazuzAdIO& IO, TStream* Stream, TProgressRec& Progress) {
  TVazuzAdView* view = ImageViewOf(IO);
  // One layer is the image itself, which the image page writes.
  if (!view || view->LayersCount() <= 1) return false;
  IEWriteLayersPDF(String(), Stream, *view, *IO.GetParams(), Progress);
  return true;
}

bool AddViewLayersPDFPage(TVazuzAdIO& IO, TIEPageDocument& Document, TProgressRec& Progress) {
  TVazuzAdView* view = ImageViewOf(IO);
  if (!view || view->LayersCount() <= 1) return false;
  TIEPDFBuilder* builder = IEPageDocumentPDFBuilder(Document);
  if (!builder) return false;
  IEAddPageWithLayers(*builder, *view, *IO.GetParams(), Progress, -1);
  return true;
}

// The 25-byte head of a layers document: "VAZUZADLAYERS" and a version above 0.
bool IsLayersSignature(TStream* Stream) {
  const TIEStreamHead bytes = IEReadStreamHead(Stream, 25);
  const TIEProbeHead head(bytes);
  return head.Has(0, 25) && head.BytesAre(0, "VAZUZADLAYERS") && int32_t(head.LE32(13)) > 0;
}

TIOFileType LayersSignature(const TIEProbeInput& In) {
  return IEProbeAnswer(IEAskAtStart(&IsLayersSignature, In.Stream), ioLYR);
}

}  // namespace

TIEFormatHandler IELayerFileFormat() {
  TIEFormatHandler f;
  f.Code = ioLYR;
  f.FullName = QStringLiteral("VazuzAd Layers");
  f.Label = QStringLiteral("Layers");
  f.Extensions = QStringLiteral("IEN;VAZUZAD;LYR");
  f.LoadsIntoView = true;
  f.SavesFromView = true;
  f.Metadata = {ierOtherTextMeta};
  f.Probes = {{iepoLayers, &LayersSignature}};
  f.Read = &ReadLayerFileStream;
  f.Write = &WriteLayerFileStream;
  f.Load = &LoadStep;
  f.LoadsWithoutCodec = true;
  f.Save = &SaveStep;
  return f;
}

TIEFormatHandler IEWithViewLayers(TIEFormatHandler Record) {
  if (Record.Code == ioSVG) Record.WriteViewLayers = &WriteViewLayersSVG;
  if (Record.Code == ioPDF) {
    Record.WriteViewLayers = &WriteViewLayersPDF;
    Record.AddViewLayersPage = &AddViewLayersPDFPage;
  }
  return Record;
}
