// PostScript writer. Every page is built whole in memory and then copied
// into the document, so the count on its "%%BeginData:" line is the exact
// number of bytes that follow it up to "%%EndData".
#include "imaging/psd_postscript/ps_writer.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/jpeg/jpeg_writer.h"
#include "imaging/metadata/io_params.h"
#include "imaging/pixel/stream_helpers.h"
#include "imaging/codecs/ccitt.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* kCRLF = "\r\n";
constexpr int64_t kPageReserve = 8 * 1024 * 1024;

void Put(TStream* S, const std::string& Text) {
  if (!Text.empty()) S->WriteBuffer(Text.data(), int64_t(Text.size()));
}
void Line(TStream* S, const std::string& Text) { Put(S, Text + kCRLF); }

int32_t Position32(TStream* S) {
  const int64_t p = S->Position();
  if (p > INT32_MAX) throw EIEException("Integer out of range");
  return int32_t(p);
}

std::string Num(int64_t V) { return std::to_string(V); }

std::string PagesField(int64_t Count) {
  std::string s = Num(Count);
  if (s.size() < 6) s.append(6 - s.size(), ' ');
  return s;
}

// The fitted size: the largest that fits the page, top-left.
void FitToBox(int32_t w, int32_t h, int32_t W, int32_t H, int32_t& OutW, int32_t& OutH) {
  const double f = std::min(double(W) / w, double(H) / h);
  OutW = std::max<int32_t>(1, std::min<int32_t>(W, int32_t(std::nearbyint(w * f))));
  OutH = std::max<int32_t>(1, std::min<int32_t>(H, int32_t(std::nearbyint(h * f))));
}

// The page's data: the operator line and the encoded pieces, and the
// data-source lines that go before the "%%BeginData:" line.
struct TPageData {
  std::string Source;  // lines before the begin-data line
  std::string Body;    // the operator line and the data, ending with CR LF
};

void EncodeRows1Bit(TIEBitmap* B, TIOParams* Params, TProgressRec& Progress, std::string& Data) {
  const int32_t w = B->Width(), h = B->Height();
  const size_t rowBytes = size_t((w + 7) / 8);
  if (Params->PS_Compression == ioPS_G4FAX || Params->PS_Compression == ioPS_G3FAX2D) {
    TMemoryStream coded;
    uint8_t pending = 0;
    int32_t bits = 0;
    std::vector<uint8_t> ref;
    bool shortWrite = false;
    const bool g4 = Params->PS_Compression == ioPS_G4FAX;
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
      if (g4) CCITTEncodeG4Line(row, w, &coded, pending, bits, ref, shortWrite, 1);
      else CCITTEncodeG3Line(row, w, &coded, pending, bits, ref, shortWrite, 1);
    }
    if (g4) CCITTEncodeG4Line(nullptr, 0, &coded, pending, bits, ref, shortWrite, 1);
    else CCITTEncodeG3Line(nullptr, 0, &coded, pending, bits, ref, shortWrite, 1);
    if (shortWrite) ProgressFail(Progress, "PostScript page could not be fax-coded");
    IEEncodeASCII85(coded.Memory(), size_t(coded.Size()), Data);
    return;
  }
  std::vector<uint8_t> all;
  all.reserve(rowBytes * size_t(h));
  int32_t last = kProgressNoLast;
  const double step = 100.0 / h;
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
    all.insert(all.end(), row, row + rowBytes);
    ProgressReportChanged(Progress, int32_t(step * y), last);
  }
  std::vector<uint8_t> rle;
  IEEncodePSRunLength(all.data(), all.size(), rle);
  IEEncodeASCII85(rle.data(), rle.size(), Data);
}

void EncodePlanes24(TIEBitmap* B, TProgressRec& Progress, std::string& Data) {
  const int32_t w = B->Width(), h = B->Height();
  std::vector<uint8_t> plane(static_cast<size_t>(w)), rle;
  int32_t last = kProgressNoLast;
  const double step = 100.0 / h;
  for (int32_t y = 0; y < h; ++y) {
    const auto* row = static_cast<const uint8_t*>(B->Scanline(y));
    for (int c = 2; c >= 0; --c) {  // red, green, blue; memory holds blue first
      for (int32_t x = 0; x < w; ++x) plane[size_t(x)] = row[3 * size_t(x) + size_t(c)];
      IEEncodePSRunLength(plane.data(), plane.size(), rle);
      IEEncodeASCII85(rle.data(), rle.size(), Data);
    }
    ProgressReportChanged(Progress, int32_t(step * y), last);
  }
}

TPageData EncodePSImageData(TIEBitmap* B, TIOParams* Params, TProgressRec& Progress) {
  TPageData page;
  const int32_t w = B->Width(), h = B->Height();
  std::string data;
  data.reserve(size_t(std::min<int64_t>(kPageReserve, int64_t(w) * h * 4 + 1024)));
  if (B->PixelFormat() == ie24RGB) {
    if (Params->PS_Compression == ioPS_JPEG) {
      page.Source = std::string("currentfile /ASCII85Decode filter << >> /DCTDecode filter") + kCRLF + "false 3" + kCRLF;
      page.Body = std::string("colorimage") + kCRLF;
      TMemoryStream jpeg;
      SaveJPEGStream(&jpeg, B, Params, Progress);
      IEEncodeASCII85(jpeg.Memory(), size_t(jpeg.Size()), data);
    } else {
      for (const char* s : {"rstr", "gstr", "bstr"})
        page.Source += std::string("/") + s + " " + Num(w) + " string def" + kCRLF;
      for (const char* s : {"rstr", "gstr", "bstr"})
        page.Source += std::string("{currentfile /ASCII85Decode filter /RunLengthDecode filter ") + s +
                       " readstring pop}" + kCRLF;
      page.Source += std::string("true 3") + kCRLF;
      page.Body = std::string("colorimage") + kCRLF;
      EncodePlanes24(B, Progress, data);
    }
  } else {
    // 1-bit pictures have no JPEG form; they go out run-length coded.
    const TIOPSCompression c = Params->PS_Compression;
    if (c == ioPS_G4FAX || c == ioPS_G3FAX2D)
      page.Source = std::string("currentfile /ASCII85Decode filter << /K ") + (c == ioPS_G4FAX ? "-1" : "1") +
                    " /BlackIs1 true /Columns " + Num(w) + " /Rows " + Num(h) +
                    " /EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> "
                    "/CCITTFaxDecode filter" + kCRLF;
    else
      page.Source = std::string("currentfile /ASCII85Decode filter /RunLengthDecode filter") + kCRLF;
    page.Body = std::string("image") + kCRLF;
    EncodeRows1Bit(B, Params, Progress, data);
  }
  page.Body += data;
  return page;
}

}  // namespace

int64_t IEEncodeASCII85(const uint8_t* Data, size_t Size, std::string& Out) {
  int64_t groupChars = 0;
  int lineChars = 0;
  for (size_t i = 0; i < Size; i += 4) {
    const size_t n = std::min<size_t>(4, Size - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = (v << 8) | (k < n ? Data[i + k] : 0);
    if (n == 4 && v == 0) {
      Out += 'z';
      groupChars += 1, lineChars += 1;
    } else {
      char g[5];
      for (int k = 4; k >= 0; --k) {
        g[k] = char(v % 85 + 33);
        v /= 85;
      }
      Out.append(g, n + 1);
      groupChars += int64_t(n + 1), lineChars += int(n + 1);
    }
    if (lineChars > 74) {
      Out += kCRLF;
      lineChars = 0;
    }
  }
  Out += "~>";
  Out += kCRLF;
  return groupChars;
}

void IEEncodePSRunLength(const uint8_t* Data, size_t Size, std::vector<uint8_t>& Out) {
  Out.clear();
  size_t i = 0;
  while (i < Size) {
    size_t run = 1;
    while (i + run < Size && run < 128 && Data[i + run] == Data[i]) ++run;
    if (run >= 2) {
      Out.push_back(uint8_t(257 - run));
      Out.push_back(Data[i]);
      i += run;
      continue;
    }
    size_t j = i + 1;
    while (j < Size && j - i < 128 && Data[j] != Data[j - 1]) ++j;
    Out.push_back(uint8_t(j - i - 1));
    Out.insert(Out.end(), Data + i, Data + j);
    i = j;
  }
  Out.push_back(128);
}

std::string IEPSCommentText(const std::string& Text) {
  bool plain = true;
  for (unsigned char c : Text)
    if (c < 32 || c > 126 || c == '(' || c == ')' || c == '\\') plain = false;
  if (plain && (Text.empty() || Text.front() != ' ')) return Text;
  // A PostScript string: parentheses and backslashes escaped, everything
  // outside printable ASCII as an octal escape, so the line stays one line
  // and 7-bit clean.
  std::string s = "(";
  for (unsigned char c : Text) {
    if (c == '(' || c == ')' || c == '\\') {
      s += '\\';
      s += char(c);
    } else if (c < 32 || c > 126) {
      char oct[5];
      std::snprintf(oct, sizeof(oct), "\\%03o", unsigned(c));
      s += oct;
    } else {
      s += char(c);
    }
  }
  return s + ")";
}

std::unique_ptr<TPSDocumentPositions> BeginPSStream(TStream* Stream, TIOParams* Params) {
  auto rec = std::make_unique<TPSDocumentPositions>();
  Line(Stream, "%!PS-Adobe-3.0");
  Line(Stream, "%%Creator: VazuzAd");
  Line(Stream, "%%Title: " + IEPSCommentText(Params->PS_Title));
  const AnsiString date = StringToAnsi(FormatDateTime(String::fromLatin1("ddd mmm dd hh:nn:ss yyyy"), Now()));
  Line(Stream, "%%CreationDate: " + IEPSCommentText(date));
  Line(Stream, "%%DocumentData: Clean7Bit");
  Line(Stream, "%%LanguageLevel: 2");
  rec->PagesLine = Position32(Stream);
  Line(Stream, "%%Pages: " + PagesField(0));
  Line(Stream, "%%BoundingBox: 0 0 " + Num(int64_t(Params->PS_PaperWidth) - 1) + " " +
                   Num(int64_t(Params->PS_PaperHeight) - 1));
  Line(Stream, "%%EndComments");
  rec->End = Position32(Stream);
  return rec;
}

void WritePSPageBody(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress,
                     int32_t PageNumber, int32_t PaperWidth, int32_t PaperHeight) {
  const int32_t w = Bitmap->Width(), h = Bitmap->Height();
  if (w <= 0 || h <= 0) return ProgressFail(Progress, "PostScript page of an empty image");
  if (PaperWidth <= 0 || PaperHeight <= 0) return ProgressFail(Progress, "PostScript page without a paper size");
  const bool oneBit = Bitmap->PixelFormat() == ie1g;
  if (!oneBit && Bitmap->PixelFormat() != ie24RGB)
    return ProgressFail(Progress, "PostScript pages take 1-bit or 24-bit images only");
  int32_t fw = 0, fh = 0;
  FitToBox(w, h, PaperWidth, PaperHeight, fw, fh);
  std::string head;
  head += "%%Page: " + Num(PageNumber) + " " + Num(PageNumber) + kCRLF;
  head += "0 " + Num(PaperHeight) + " translate" + kCRLF;
  head += Num(fw) + " -" + Num(fh) + " scale" + kCRLF;
  head += Num(w) + " " + Num(h) + " " + (oneBit ? "1" : "8") + kCRLF;
  head += "[ " + Num(w) + " 0 0 " + Num(h) + " 0 0 ]" + kCRLF;
  Params->BitsPerSample = oneBit ? 1 : 8;
  Params->SamplesPerPixel = oneBit ? 1 : 3;
  const TPageData page = EncodePSImageData(Bitmap, Params, Progress);
  head += page.Source;
  head += "%%BeginData:      " + Num(int64_t(page.Body.size())) + " ASCII Bytes" + kCRLF;
  Put(Stream, head);
  Put(Stream, page.Body);
  Line(Stream, "%%EndData");
  Line(Stream, "showpage");
}

void AddPSPage(TPSDocumentPositions* Record, TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params,
               TProgressRec& Progress) {
  if (Record == nullptr) return ProgressFail(Progress, "PostScript document not begun");
  Stream->SetPosition(Record->PagesLine);
  char line[15] = {};
  const int64_t got = Stream->Read(line, 15);
  int64_t count = 1;
  if (got == 15) {
    bool ok = false;
    const int64_t n = String::fromLatin1(line + 9, 6).trimmed().toLongLong(&ok);
    count = ok ? n : 1;
  }
  Stream->SetPosition(Record->PagesLine);
  Put(Stream, "%%Pages: " + PagesField(count + 1));
  Stream->SetPosition(Record->End);
  WritePSPageBody(Stream, Bitmap, Params, Progress, int32_t(count + 1), Params->PS_PaperWidth, Params->PS_PaperHeight);
  Record->End = Position32(Stream);
}

void EndPSStream(std::unique_ptr<TPSDocumentPositions> Record, TStream* Stream) {
  if (!Record) return;
  Stream->SetPosition(Record->End);
  Line(Stream, "%%Trailer");
  Line(Stream, "%%EOF");
}

void SavePSStream(TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params, TProgressRec& Progress) {
  // Built in memory, where the page count can be read back, so the target
  // needs to be neither readable nor seekable.
  TProgressLocalAbort localAbort(Progress);
  TMemoryStream doc;
  auto rec = BeginPSStream(&doc, Params);
  AddPSPage(rec.get(), &doc, Bitmap, Params, Progress);
  EndPSStream(std::move(rec), &doc);
  if (ProgressAborted(Progress)) return;
  bool aborting = false;
  SafeStreamWrite(Stream, aborting, doc.Memory(), doc.Size());
  if (aborting) ProgressFail(Progress, "Could not write the whole PostScript file");
}
