// What the PDF writer's tests share: a document written to bytes and to a
// file, and the outside judges (qpdf --check, pdfinfo, pdfimages, pdftoppm,
// mutool) run on it. A missing tool skips the check with a message.
#pragma once

#include "imaging/documents/pdf_builder.h"
#include "platform/rtl/streams.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace pdf_test {

inline std::string Save(TIEPDFBuilder& B, const String& Title = String()) {
  TMemoryStream s;
  // A fixed date keeps the bytes the same from run to run but for the ID.
  B.SaveToStream(&s, Title, String(), String(), String(), String(), String(), 46000.5);
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

inline QString WriteTo(const QTemporaryDir& Dir, const QString& Name, const std::string& Bytes) {
  const QString path = Dir.filePath(Name);
  EXPECT_TRUE(outside_tools::WriteFileBytes(path, QByteArray(Bytes.data(), qsizetype(Bytes.size()))));
  return path;
}

// qpdf's verdict; an empty text when qpdf is not installed.
inline bool QpdfAccepts(const QString& Path, std::string* Report = nullptr) {
  if (!outside_tools::ToolAvailable(QStringLiteral("qpdf"))) return true;
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Path});
  if (Report) *Report = (r.Out + r.Err).toStdString();
  return r.Ok() && !r.Out.contains("WARNING") && !r.Err.contains("WARNING");
}

#define EXPECT_QPDF_OK(path)                                    \
  do {                                                          \
    std::string report_;                                        \
    EXPECT_TRUE(pdf_test::QpdfAccepts(path, &report_)) << report_; \
  } while (0)

// Page P (from 1) rendered at Dpi by pdftoppm (Renderer "pdftoppm") or
// mutool draw ("mutool") as an RGB image; null when the tool is absent.
inline QImage Render(const QTemporaryDir& Dir, const QString& Path, int Dpi, const QString& Renderer,
                     int Page = 1) {
  const QString out = Dir.filePath(QStringLiteral("render-%1-%2").arg(Renderer).arg(Page));
  if (Renderer == QStringLiteral("pdftoppm")) {
    if (!outside_tools::ToolAvailable(Renderer)) return {};
    outside_tools::RunInstalledTool(Renderer, {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-f"),
                                               QString::number(Page), QStringLiteral("-l"), QString::number(Page),
                                               QStringLiteral("-singlefile"), Path, out});
    return QImage(out + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB888);
  }
  if (!outside_tools::ToolAvailable(QStringLiteral("mutool"))) return {};
  outside_tools::RunInstalledTool(QStringLiteral("mutool"),
                                  {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                                   QString::number(Dpi), QStringLiteral("-o"), out + QStringLiteral(".png"), Path,
                                   QString::number(Page)});
  return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

// The decoded images of the document, as pdfimages writes them (PBM, PGM
// or PPM; PNG for what it cannot write raw), in document order.
inline std::vector<QImage> ExtractImages(const QTemporaryDir& Dir, const QString& Path) {
  std::vector<QImage> out;
  if (!outside_tools::ToolAvailable(QStringLiteral("pdfimages"))) return out;
  const QString root = Dir.filePath(QStringLiteral("img"));
  outside_tools::RunInstalledTool(QStringLiteral("pdfimages"), {Path, root});
  QDir d(Dir.path());
  for (const QString& f : d.entryList({QStringLiteral("img-*")}, QDir::Files, QDir::Name)) {
    out.push_back(QImage(d.filePath(f)));
    QFile::remove(d.filePath(f));
  }
  return out;
}

inline QString PdfInfo(const QString& Path, const QStringList& Extra = {}) {
  const auto r = outside_tools::RunInstalledTool(QStringLiteral("pdfinfo"), Extra + QStringList{Path});
  return QString::fromUtf8(r.Out);
}

}  // namespace pdf_test
