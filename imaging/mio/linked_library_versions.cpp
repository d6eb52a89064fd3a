// The versions of the outside libraries linked into the imaging library.
// Each library is asked
// at run time where it can tell, so the text names what is loaded, not what
// the program was built against; libjpeg and libdeflate only tell their
// build versions.
#include "imaging/mio/linked_library_versions.h"

#include <QStringList>

#include <archive.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <libdeflate.h>
#include <libraw.h>
#include <openjpeg.h>
#include <png.h>
#include <poppler-version.h>
#include <webp/decode.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswscale/swscale.h>
}

#define IE_STRINGIZE_VALUE(x) #x
#define IE_STRINGIZE(x) IE_STRINGIZE_VALUE(x)

namespace {

// "major.minor.patch" from a number of the form 0xMMmmpp.
String HexTriple(int Value) {
  return QStringLiteral("%1.%2.%3").arg((Value >> 16) & 0xFF).arg((Value >> 8) & 0xFF).arg(Value & 0xFF);
}

String FFmpegVersion(unsigned Value) {
  return QStringLiteral("%1.%2.%3").arg(AV_VERSION_MAJOR(Value)).arg(AV_VERSION_MINOR(Value)).arg(AV_VERSION_MICRO(Value));
}

String JpegVersion() {
  String text = QStringLiteral("libjpeg %1").arg(JPEG_LIB_VERSION);
#ifdef LIBJPEG_TURBO_VERSION
  text += QStringLiteral(" (libjpeg-turbo ") + String::fromLatin1(IE_STRINGIZE(LIBJPEG_TURBO_VERSION)) +
          QStringLiteral(")");
#endif
  return text;
}

String LcmsVersion() {
  const int v = cmsGetEncodedCMMversion();  // 2140 for 2.14
  return QStringLiteral("%1.%2").arg(v / 1000).arg((v % 1000) / 10);
}

// 3006002 for 3.6.2.
String ArchiveVersion() {
  const int v = archive_version_number();
  return QStringLiteral("%1.%2.%3").arg(v / 1000000).arg((v / 1000) % 1000).arg(v % 1000);
}

}  // namespace

String IEPlugInLibraryVersion(TIEPlugIn PlugIn) {
  switch (PlugIn) {
    case iepiDADar:
    case iepiRUDeduvi:
      return JpegVersion() + QStringLiteral(", libpng ") + String::fromLatin1(png_get_libpng_ver(nullptr)) +
             QStringLiteral(", OpenJPEG ") + String::fromLatin1(opj_version()) + QStringLiteral(", LibRaw ") +
             String::fromLatin1(libraw_version());
    case iepiPDFium: return String::fromStdString(poppler::version_string());
    case iepiSevenZip: return ArchiveVersion();
    case iepiWebP: return HexTriple(WebPGetDecoderVersion());
    default: return String();
  }
}

String IELinkedLibrariesText() {
  const QStringList parts = {
      JpegVersion(),
      QStringLiteral("libpng ") + String::fromLatin1(png_get_libpng_ver(nullptr)),
      QStringLiteral("zlib ") + String::fromLatin1(zlibVersion()),
      QStringLiteral("libdeflate ") + String::fromLatin1(LIBDEFLATE_VERSION_STRING),
      QStringLiteral("Little CMS ") + LcmsVersion(),
      QStringLiteral("libwebp ") + HexTriple(WebPGetDecoderVersion()),
      QStringLiteral("OpenJPEG ") + String::fromLatin1(opj_version()),
      QStringLiteral("LibRaw ") + String::fromLatin1(libraw_version()),
      QStringLiteral("poppler ") + String::fromStdString(poppler::version_string()),
      QStringLiteral("libarchive ") + ArchiveVersion(),
      QStringLiteral("libavformat ") + FFmpegVersion(avformat_version()),
      QStringLiteral("libavcodec ") + FFmpegVersion(avcodec_version()),
      QStringLiteral("libswscale ") + FFmpegVersion(swscale_version()),
      QStringLiteral("libavutil ") + FFmpegVersion(avutil_version()),
  };
  return parts.join(QStringLiteral(", "));
}
