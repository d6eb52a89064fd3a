// Small PDF documents written by the tests themselves: pages of chosen
// sizes, each a coloured field with a black bar, and an information
// dictionary; the cross-reference table is computed, so poppler reads them
// without repairing anything.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace pdf_test {

struct TPage {
  int Width = 200, Height = 100;   // points
  double R = 1, G = 0, B = 0;      // the field's colour
};

inline QByteArray MakePdf(const std::vector<TPage>& Pages, const QByteArray& Title = "Test title",
                          const QByteArray& Version = "1.5") {
  QByteArray out = "%PDF-" + Version + "\n%\xE2\xE3\xCF\xD3\n";
  std::vector<qsizetype> offsets;
  auto object = [&](const QByteArray& Body) {
    offsets.push_back(out.size());
    out += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + Body + "\nendobj\n";
  };
  const int n = int(Pages.size());
  // 1 catalog, 2 page tree, 3 info, then per page: page, contents.
  object("<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids;
  for (int i = 0; i < n; ++i) kids += QByteArray::number(4 + 2 * i) + " 0 R ";
  object("<< /Type /Pages /Count " + QByteArray::number(n) + " /Kids [" + kids + "] >>");
  object("<< /Title (" + Title + ") /Author (Tester) /Producer (pdf_test) /CreationDate (D:20240102030405Z) >>");
  for (int i = 0; i < n; ++i) {
    const TPage& p = Pages[size_t(i)];
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(p.Width) + " " +
           QByteArray::number(p.Height) + "] /Contents " + QByteArray::number(5 + 2 * i) + " 0 R >>");
    const QByteArray content = QByteArray::number(p.R) + " " + QByteArray::number(p.G) + " " +
                               QByteArray::number(p.B) + " rg 10 10 " + QByteArray::number(p.Width - 20) + " " +
                               QByteArray::number(p.Height - 20) + " re f 0 0 0 rg 20 20 30 10 re f";
    object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  const qsizetype xref = out.size();
  out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size() + 1)) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size() + 1)) +
         " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace pdf_test
