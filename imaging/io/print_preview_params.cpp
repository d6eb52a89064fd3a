#include "imaging/io/print_preview_params.h"

#include "imaging/pixel/dot_float_text.h"
#include "imaging/pixel/stream_layouts.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char kMarker[4] = {'I', 'E', 'P', 'P'};

template <typename T>
void Put(TStream* S, T Value) {
  S->WriteBuffer(&Value, sizeof Value);
}

// The stream reader: reads what is there and tells whether the whole value
// arrived, so that a short stream leaves the remaining fields alone.
class TReader {
 public:
  explicit TReader(TStream* S) : fS(S) {}
  template <typename T>
  bool Get(T& Out) {
    T v{};
    if (fEnded || fS->Read(&v, sizeof v) != int64_t(sizeof v)) {
      fEnded = true;
      return false;
    }
    Out = v;
    return true;
  }
  // Each Take* stores the value only when it arrived and is one a writer
  // could have produced.
  void TakeFinite(double& Field) {
    double v = 0;
    if (Get(v) && std::isfinite(v)) Field = v;
  }
  template <typename E>
  void TakeEnum(E& Field, uint8_t Last) {
    uint8_t v = 0;
    if (Get(v) && v <= Last) Field = E(v);
  }
  void TakeBool(bool& Field) {
    uint8_t v = 0;
    if (Get(v)) Field = v != 0;
  }
  void TakeInt(int32_t& Field, int32_t Min = std::numeric_limits<int32_t>::min()) {
    int32_t v = 0;
    if (Get(v) && v >= Min) Field = v;
  }

 private:
  TStream* fS;
  bool fEnded = false;
};

String Clean(const String& S) {
  String out;
  out.reserve(S.size());
  for (QChar c : S)
    if (c.unicode() >= 32 && c.unicode() != 127) out.append(c);
  return out;
}

int32_t ParseInt(const String& V, int32_t Fallback) {
  int32_t i = 0;
  return TryStrToInt(V, i) ? i : Fallback;
}

String BoolText(bool B) { return B ? QStringLiteral("true") : QStringLiteral("false"); }

bool ParseBool(const String& V) {
  const String u = V.toUpper();
  return u == u"1" || u == u"TRUE" || u == u"T";
}

}  // namespace

void TIOPrintPreviewParams::Reset() { *this = TIOPrintPreviewParams(); }

void TIOPrintPreviewParams::SaveToStream(TStream* S) const {
  WriteAnsiStringToStream(S, AnsiString(kMarker, 4));
  Put<int32_t>(S, kStreamVersion);
  for (double d : {MarginTop, MarginLeft, MarginRight, MarginBottom}) Put(S, d);
  Put<uint8_t>(S, Position);
  Put<uint8_t>(S, Size);
  for (double d : {Width, Height, Gamma}) Put(S, d);
  Put<uint8_t>(S, PrintThumbnails ? 1 : 0);
  Put(S, ThumbnailColumns);
  Put(S, ThumbnailRows);
  Put(S, ThumbnailSpacing);
  Put<uint8_t>(S, ThumbnailStyle);
  Put<uint8_t>(S, ThumbnailShowText ? 1 : 0);
  Put(S, DlgWidth);
  Put(S, DlgHeight);
  Put<uint8_t>(S, PrintSelected ? 1 : 0);
  for (int32_t i : {ContactSheetWidth, ContactSheetHeight, ContactSheetMargins, ContactSheetSpacing, HeadingSize,
                    HeadingColor})
    Put(S, i);
  Put<uint8_t>(S, DlgMaximized ? 1 : 0);
  Put(S, MaxiDlgWidth);
  Put(S, MaxiDlgHeight);
  Put<uint8_t>(S, MaxiDlgMaximized ? 1 : 0);
}

void TIOPrintPreviewParams::LoadFromStream(TStream* S) {
  const int64_t start = S->Position();
  int32_t version = 0;
  {
    // The marker is read only when its count is 4 and its bytes are there;
    // any other count starts the old layout (no allocation on its word).
    int32_t count = 0;
    char marker[4] = {};
    if (S->Read(&count, 4) == 4 && count == 4 && S->Read(marker, 4) == 4 &&
        std::memcmp(marker, kMarker, 4) == 0) {
      if (S->Read(&version, 4) != 4) return;
    } else {
      S->SetPosition(start);
    }
  }
  TReader r(S);
  r.TakeFinite(MarginTop);
  r.TakeFinite(MarginLeft);
  r.TakeFinite(MarginRight);
  r.TakeFinite(MarginBottom);
  r.TakeEnum(Position, ppBottomRight);
  r.TakeEnum(Size, psMultiplePages);
  r.TakeFinite(Width);
  r.TakeFinite(Height);
  r.TakeFinite(Gamma);
  r.TakeBool(PrintThumbnails);
  r.TakeInt(ThumbnailColumns, 1);
  r.TakeInt(ThumbnailRows, 1);
  r.TakeFinite(ThumbnailSpacing);
  r.TakeEnum(ThumbnailStyle, ptCellBorder);
  r.TakeBool(ThumbnailShowText);
  r.TakeInt(DlgWidth);
  r.TakeInt(DlgHeight);
  r.TakeBool(PrintSelected);
  if (version <= 80) return;
  r.TakeInt(ContactSheetWidth);
  r.TakeInt(ContactSheetHeight);
  r.TakeInt(ContactSheetMargins);
  r.TakeInt(ContactSheetSpacing);
  r.TakeInt(HeadingSize);
  r.TakeInt(HeadingColor);
  r.TakeBool(DlgMaximized);
  r.TakeInt(MaxiDlgWidth);
  r.TakeInt(MaxiDlgHeight);
  r.TakeBool(MaxiDlgMaximized);
}

void TIOPrintPreviewParams::SaveToFile(const String& FileName) const {
  TFileStream f(FileName, fmCreate);
  SaveToStream(&f);
}

void TIOPrintPreviewParams::LoadFromFile(const String& FileName) {
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

String TIOPrintPreviewParams::GetProperty(const String& Prop) const {
  const String p = Clean(Prop).toUpper();
  const std::pair<const char*, const double*> doubles[] = {
      {"MARGINTOP", &MarginTop}, {"MARGINLEFT", &MarginLeft}, {"MARGINRIGHT", &MarginRight},
      {"MARGINBOTTOM", &MarginBottom}, {"WIDTH", &Width}, {"HEIGHT", &Height}, {"GAMMA", &Gamma},
      {"THUMBNAILSPACING", &ThumbnailSpacing}};
  for (const auto& [name, field] : doubles)
    if (p == QLatin1StringView(name)) return IEFloatToDotStr(*field);
  if (p == u"POSITION") return String::number(int(Position));
  if (p == u"SIZE") return String::number(int(Size));
  if (p == u"THUMBNAILSTYLE") return String::number(int(ThumbnailStyle));
  const std::pair<const char*, const int32_t*> ints[] = {
      {"THUMBNAILCOLUMNS", &ThumbnailColumns}, {"THUMBNAILROWS", &ThumbnailRows}, {"DLGWIDTH", &DlgWidth},
      {"DLGHEIGHT", &DlgHeight}, {"MAXIDLGWIDTH", &MaxiDlgWidth}, {"MAXIDLGHEIGHT", &MaxiDlgHeight},
      {"CONTACTSHEETWIDTH", &ContactSheetWidth}, {"CONTACTSHEETHEIGHT", &ContactSheetHeight},
      {"CONTACTSHEETSPACING", &ContactSheetSpacing}, {"CONTACTSHEETMARGINS", &ContactSheetMargins},
      {"HEADINGSIZE", &HeadingSize}};
  for (const auto& [name, field] : ints)
    if (p == QLatin1StringView(name)) return String::number(*field);
  const std::pair<const char*, const bool*> bools[] = {
      {"PRINTTHUMBNAILS", &PrintThumbnails}, {"THUMBNAILSHOWTEXT", &ThumbnailShowText},
      {"DLGMAXIMIZED", &DlgMaximized}, {"MAXIDLGMAXIMIZED", &MaxiDlgMaximized}, {"PRINTSELECTED", &PrintSelected}};
  for (const auto& [name, field] : bools)
    if (p == QLatin1StringView(name)) return BoolText(*field);
  if (p == u"HEADINGCOLOR") return ColorToString(HeadingColor);
  return String();
}

void TIOPrintPreviewParams::SetProperty(const String& Prop, const String& Value) {
  const String p = Clean(Prop).toUpper();
  const String v = Clean(Value);
  const std::pair<const char*, double*> doubles[] = {
      {"MARGINTOP", &MarginTop}, {"MARGINLEFT", &MarginLeft}, {"MARGINRIGHT", &MarginRight},
      {"MARGINBOTTOM", &MarginBottom}, {"WIDTH", &Width}, {"HEIGHT", &Height}, {"GAMMA", &Gamma},
      {"THUMBNAILSPACING", &ThumbnailSpacing}};
  for (const auto& [name, field] : doubles)
    if (p == QLatin1StringView(name)) {
      *field = IEStrToFloatDef(v, 0);
      return;
    }
  if (p == u"POSITION" || p == u"SIZE" || p == u"THUMBNAILSTYLE") {
    // An ordinal outside the enumeration is refused: the field keeps its value.
    const int32_t i = ParseInt(v, 0);
    if (p == u"POSITION" && i >= 0 && i <= ppBottomRight) Position = TIOPrintPreviewPosition(i);
    if (p == u"SIZE" && i >= 0 && i <= psMultiplePages) Size = TIOPrintPreviewSize(i);
    if (p == u"THUMBNAILSTYLE" && i >= 0 && i <= ptCellBorder) ThumbnailStyle = TIOPrintPreviewThumbnailStyle(i);
    return;
  }
  const std::pair<const char*, bool*> bools[] = {
      {"PRINTTHUMBNAILS", &PrintThumbnails}, {"THUMBNAILSHOWTEXT", &ThumbnailShowText},
      {"DLGMAXIMIZED", &DlgMaximized}, {"MAXIDLGMAXIMIZED", &MaxiDlgMaximized}, {"PRINTSELECTED", &PrintSelected}};
  for (const auto& [name, field] : bools)
    if (p == QLatin1StringView(name)) {
      *field = ParseBool(v);
      return;
    }
  // Each integer with the fallback it takes for a text that is no integer.
  const struct {
    const char* Name;
    int32_t* Field;
    int32_t Fallback;
  } ints[] = {{"THUMBNAILCOLUMNS", &ThumbnailColumns, 4}, {"THUMBNAILROWS", &ThumbnailRows, 5},
              {"DLGWIDTH", &DlgWidth, 0}, {"DLGHEIGHT", &DlgHeight, 0}, {"MAXIDLGWIDTH", &MaxiDlgWidth, 0},
              {"MAXIDLGHEIGHT", &MaxiDlgHeight, 0}, {"CONTACTSHEETWIDTH", &ContactSheetWidth, 12},
              {"CONTACTSHEETHEIGHT", &ContactSheetHeight, 800}, {"CONTACTSHEETSPACING", &ContactSheetSpacing, 12},
              {"CONTACTSHEETMARGINS", &ContactSheetMargins, 6}, {"HEADINGSIZE", &HeadingSize, 5}};
  for (const auto& e : ints)
    if (p == QLatin1StringView(e.Name)) {
      *e.Field = ParseInt(v, e.Fallback);
      // The grid divides by its columns and rows: fewer than one is refused.
      if ((e.Field == &ThumbnailColumns || e.Field == &ThumbnailRows) && *e.Field < 1) *e.Field = e.Fallback;
      return;
    }
  if (p == u"HEADINGCOLOR") {
    TColor c = 0;
    HeadingColor = TryStringToColor(v, c) ? c : 0;
  }
}
