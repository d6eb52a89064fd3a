// Writing a 100-page A4 PDF at 300 dpi (pages in turn bi-level G4, colour
// LZW and colour JPEG) beside tiff2pdf and img2pdf, which make a PDF of the
// same pages from a 100-page TIFF holding them with the same compressions.
// Our side encodes every page from its pixels; the peers copy the G4 and
// JPEG data through and re-encode the LZW pages as they choose. The check:
// all three documents hold 100 pages of the same size (pdfinfo).
#include "bench/ratio_reporter.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/documents/pdf_builder.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPages = 100;
constexpr int kW = 2480, kH = 3508;  // A4 at 300 dpi

class TFixture {
 public:
  TFixture() {
    // A page of text-like strokes, and a photograph-like colour page.
    fBilevel = std::make_unique<TIEBitmap>(kW, kH, ie1g);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) fBilevel->SetPixels_ie1g(x, y, !((y / 40) % 2 == 0 && (x / 7 + y / 5) % 9 < 3));
    fColour = std::make_unique<TIEBitmap>(kW, kH, ie24RGB);
    for (int y = 0; y < kH; ++y) {
      auto* row = static_cast<uint8_t*>(fColour->Scanline(y));
      for (int x = 0; x < kW; ++x) {
        row[x * 3] = uint8_t((x * 255) / kW);
        row[x * 3 + 1] = uint8_t((y * 255) / kH);
        row[x * 3 + 2] = uint8_t(((x / 64 + y / 64) % 2) * 100 + 50);
      }
    }
    // The peers' input: the three pages as TIFFs, joined into 100 pages.
    const TIOTIFFCompression kinds[3] = {ioTIFF_G4FAX, ioTIFF_LZW, ioTIFF_JPEG};
    QStringList parts;
    for (int k = 0; k < 3; ++k) {
      TIEBitmap* b = k == 0 ? fBilevel.get() : fColour.get();
      auto io = TVazuzAdIO::CreateFromBitmap(b);
      io->GetParams()->TIFF_Compression = kinds[k];
      io->GetParams()->SetDpiX(300);
      io->GetParams()->SetDpiY(300);
      const QString name = fDir.filePath(QStringLiteral("page%1.tif").arg(k));
      io->SaveToFileTIFF(name);
      parts << name;
    }
    QStringList args;
    for (int i = 0; i < kPages; ++i) args << parts[i % 3];
    fTiff = fDir.filePath(QStringLiteral("pages.tif"));
    args << fTiff;
    Run(QStringLiteral("tiffcp"), args);
  }

  void Ours(const QString& Out) const {
    TIEPDFBuilder b;
    const TIOPDFCompression kinds[3] = {ioPDF_G4FAX, ioPDF_LZW, ioPDF_JPEG};
    for (int i = 0; i < kPages; ++i) {
      TIOParams p;
      p.SetPDF_PaperSize(iepA4);
      p.PDF_Compression = kinds[i % 3];
      b.AddPageWithImage(i % 3 == 0 ? fBilevel.get() : fColour.get(), &p);
    }
    b.SaveToFile(Out, String(), String(), String(), String(), String(), String(), 0);
  }

  void Tiff2pdf(const QString& Out) const {
    Run(QStringLiteral("tiff2pdf"), {QStringLiteral("-pA4"), QStringLiteral("-o"), Out, fTiff});
  }
  void Img2pdf(const QString& Out) const {
    Run(QStringLiteral("img2pdf"), {QStringLiteral("--pagesize"), QStringLiteral("A4"), QStringLiteral("-o"), Out, fTiff});
  }

  QString Path(const char* Name) const { return fDir.filePath(QString::fromLatin1(Name)); }

  void Verify() const {
    Ours(Path("ours.pdf"));
    Tiff2pdf(Path("tiff2pdf.pdf"));
    Img2pdf(Path("img2pdf.pdf"));
    for (const char* name : {"ours.pdf", "tiff2pdf.pdf", "img2pdf.pdf"}) {
      QProcess p;
      p.start(QStringLiteral("pdfinfo"), {Path(name)});
      p.waitForFinished(-1);
      const QString info = QString::fromUtf8(p.readAllStandardOutput());
      if (!info.contains(QStringLiteral("Pages:           100")) ||
          !info.contains(QStringLiteral("595"))) {
        std::fprintf(stderr, "%s is not a 100-page A4 document:\n%s\n", name, info.toUtf8().constData());
        std::exit(1);
      }
    }
  }

 private:
  static void Run(const QString& Tool, const QStringList& Args) {
    if (QStandardPaths::findExecutable(Tool).isEmpty()) {
      std::fprintf(stderr, "%s is not installed\n", Tool.toUtf8().constData());
      std::exit(1);
    }
    QProcess p;
    p.start(Tool, Args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
      std::fprintf(stderr, "%s failed: %s\n", Tool.toUtf8().constData(), p.readAllStandardError().constData());
      std::exit(1);
    }
  }

  QTemporaryDir fDir;
  std::unique_ptr<TIEBitmap> fBilevel, fColour;
  QString fTiff;
};

TFixture* gFixture = nullptr;

void Ours(benchmark::State& state) {
  for (auto _ : state) gFixture->Ours(gFixture->Path("ours.pdf"));
}
void Tiff2pdf(benchmark::State& state) {
  for (auto _ : state) gFixture->Tiff2pdf(gFixture->Path("tiff2pdf.pdf"));
}
void Img2pdf(benchmark::State& state) {
  for (auto _ : state) gFixture->Img2pdf(gFixture->Path("img2pdf.pdf"));
}

void Register() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);
  };
  add("pdf100/ours", Ours);
  add("pdf100/tiff2pdf", Tiff2pdf);
  add("pdf100/img2pdf", Img2pdf);
}

}  // namespace

int main(int argc, char** argv) {
  const char* input = "100 A4 pages at 300 dpi: G4, LZW and JPEG in turn";
  return RunBenchmarks(argc, argv, gFixture, &Register,
                       {{"pdf100/ours", "pdf100/tiff2pdf", input, "1 thread each; peers in a child process"},
                        {"pdf100/ours", "pdf100/img2pdf", input, "1 thread each; peers in a child process"}});
}
