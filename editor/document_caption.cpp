#include "editor/document_caption.h"

String DocumentCaption(const String& Name, int32_t Width, int32_t Height, double Zoom) {
  return Name + CaptionNameEnd + QString::number(Width) + QStringLiteral(" x ") + QString::number(Height) +
         QStringLiteral(") @ ") + QString::asprintf("%-3.0f", Zoom) + QStringLiteral(" %");
}

String DocumentNameOf(const String& Caption) {
  const qsizetype at = Caption.lastIndexOf(CaptionNameEnd);
  return (at < 0 ? Caption : Caption.left(at)).trimmed();
}

String RenewedCaption(const String& Caption, int32_t Width, int32_t Height, double Zoom) {
  return DocumentCaption(DocumentNameOf(Caption), Width, Height, Zoom);
}
