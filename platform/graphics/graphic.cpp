// TGraphic's shared behaviour and TPicture with its extension registry.
#include "platform/graphics/graphic.h"

#include "platform/graphics/bitmap.h"
#include "platform/rtl/safe_save.h"
#include "platform/rtl/streams.h"

#include <QFileInfo>

#include <mutex>

namespace {

struct FileFormat {
  String Extension;  // lower case, no dot
  String Description;
  TGraphicClass Class;
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::vector<FileFormat>& Registry() {
  static std::vector<FileFormat> formats = {{QStringLiteral("bmp"), QStringLiteral("Bitmaps"), &CreateGraphicOf<TBitmap>}};
  return formats;
}

String NormalizedExtension(const String& Extension) {
  String e = Extension.trimmed().toLower();
  if (e.startsWith(u'.')) e.remove(0, 1);
  return e;
}

const FileFormat* FindFormat(const String& Extension) {
  const String e = NormalizedExtension(Extension);
  for (const FileFormat& f : Registry())
    if (f.Extension == e) return &f;
  return nullptr;
}

}  // namespace

void TGraphic::Assign(const TGraphic* Source) {
  (void)Source;
  throw EConvertError(QStringLiteral("Cannot assign a graphic of another class"));
}

void TGraphic::AssignTo(TGraphic* Dest) const {
  (void)Dest;
  throw EConvertError(QStringLiteral("Cannot assign a graphic of another class"));
}

void TGraphic::LoadFromFile(const String& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& FileName) {
  SafeSaveToFileOrRaise(FileName, [this](TStream& Stream) { SaveToStream(&Stream); });
}

void TGraphic::LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData) {
  (void)AFormat;
  (void)AData;
}

void TGraphic::SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData) {
  AFormat = 0;
  AData.clear();
}

void TGraphic::Changed() {
  fModified = true;
  if (OnChange) OnChange(this);
}

TPicture::~TPicture() = default;

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Value) {
  fGraphic = std::move(Value);
  // A change of the graphic (drawing on it, a new size) is a change of the
  // picture, as owners of a picture expect.
  if (fGraphic) fGraphic->OnChange = [this](TObject*) {
    if (OnChange) OnChange(this);
  };
  if (OnChange) OnChange(this);
}

TBitmap* TPicture::Bitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(fGraphic.get())) return b;
  auto bitmap = std::make_unique<TBitmap>();
  TBitmap* result = bitmap.get();
  SetGraphic(std::move(bitmap));
  return result;
}

int32_t TPicture::Width() const { return fGraphic ? fGraphic->Width() : 0; }

int32_t TPicture::Height() const { return fGraphic ? fGraphic->Height() : 0; }

void TPicture::LoadFromFile(const String& FileName) {
  const String extension = QFileInfo(FileName).suffix();
  const TGraphicClass cls = GraphicClassOf(extension);
  if (cls == nullptr)
    throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
  std::unique_ptr<TGraphic> graphic = cls();
  graphic->LoadFromFile(FileName);
  SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const String& FileName) {
  if (!fGraphic) throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty picture"));
  fGraphic->SaveToFile(FileName);
}

void TPicture::Assign(const TPicture* Source) {
  if (Source == this) return;
  if (Source == nullptr || Source->fGraphic == nullptr) {
    SetGraphic(nullptr);
    return;
  }
  const TGraphicClass cls = Source->fGraphic->ClassType();
  if (cls == nullptr) throw EConvertError(QStringLiteral("Cannot assign a graphic of another class"));
  std::unique_ptr<TGraphic> copy = cls();
  copy->Assign(Source->fGraphic.get());
  SetGraphic(std::move(copy));
}

void TPicture::RegisterFileFormat(const String& AExtension, const String& ADescription, TGraphicClass AGraphicClass) {
  if (AGraphicClass == nullptr) return;
  std::lock_guard<std::mutex> guard(RegistryLock());
  const String e = NormalizedExtension(AExtension);
  for (FileFormat& f : Registry())
    if (f.Extension == e) {
      // The last registration of an extension wins.
      f.Description = ADescription;
      f.Class = AGraphicClass;
      return;
    }
  Registry().push_back({e, ADescription, AGraphicClass});
}

TGraphicClass TPicture::GraphicClassOf(const String& AExtension) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  const FileFormat* f = FindFormat(AExtension);
  return f ? f->Class : nullptr;
}

String TPicture::FileFormatDescription(const String& AExtension) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  const FileFormat* f = FindFormat(AExtension);
  return f ? f->Description : String();
}
