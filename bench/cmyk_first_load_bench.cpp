// The first image a process loads: a CMYK JPEG beside an RGB JPEG of the
// same size, each read once in a fresh child process, so that everything
// made on first use (the colour transforms above all) counts. The child is
// this program started again with --child; it prints the load's wall-clock
// time and a digest of the pixels.
//
// Three sides, alternating round by round:
//   CMYKFirstLoad          the CMYK JPEG as a process loads it;
//   CMYKBothTransforms     the same after making both colour transforms
//                          first, as every first CMYK conversion once did;
//   RGBFirstLoad           the RGB JPEG (made from the same picture).
// The digests of the two CMYK sides must agree.
//
// The JPEGs are written by ImageMagick (convert, -colorspace CMYK).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "imaging/container/cmyk_conversion.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/startup/ie_startup.h"

namespace {

constexpr int kRounds = 7;
constexpr int kWidth = 1024, kHeight = 768;

// The child: one load, then "<nanoseconds> <digest>" on standard output.
int RunChild(int argc, char** argv) {
  const QString file = QString::fromLocal8Bit(argv[2]);
  const bool bothFirst = std::string(argv[3]) == "both";
  QGuiApplication app(argc, argv);
  StaticInitialization();
  IEGetGlobalSettings()->SetUseCMYKProfile(true);
  QElapsedTimer timer;
  timer.start();
  if (bothFirst) IEPrepareCMYKTransforms();
  TIEBitmap bitmap;
  const bool ok = bitmap.Read(file);
  const qint64 ns = timer.nsecsElapsed();
  QCryptographicHash hash(QCryptographicHash::Md5);
  for (int32_t y = 0; ok && y < bitmap.Height(); ++y)
    hash.addData(QByteArrayView(static_cast<const char*>(bitmap.Scanline(y)), bitmap.RowLen()));
  std::printf("%lld %s %d %d\n", static_cast<long long>(ns), hash.result().toHex().constData(), bitmap.Width(),
              bitmap.Height());
  StaticFinalization();
  return ok ? 0 : 1;
}

struct TChildResult {
  double Ms = 0;
  std::string Digest;
};

bool RunOnce(const QString& Self, const QString& File, const char* Mode, TChildResult& Result) {
  QProcess child;
  child.start(Self, {QStringLiteral("--child"), File, QString::fromLatin1(Mode)});
  if (!child.waitForFinished(120000) || child.exitCode() != 0) {
    std::fprintf(stderr, "child failed (%s): %s\n", Mode, child.readAllStandardError().constData());
    return false;
  }
  const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
  if (words.size() < 2) return false;
  Result.Ms = words[0].toDouble() / 1e6;
  Result.Digest = words[1].toStdString();
  return true;
}

bool Convert(const QStringList& Args) {
  QProcess p;
  p.start(QStringLiteral("convert"), Args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--child") return RunChild(argc, argv);
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString cmyk = dir.filePath(QStringLiteral("cmyk.jpg")), rgb = dir.filePath(QStringLiteral("rgb.jpg"));
  const QString size = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
  if (!dir.isValid() ||
      !Convert({QStringLiteral("-size"), size, QStringLiteral("plasma:fractal"), QStringLiteral("-seed"),
                QStringLiteral("7"), QStringLiteral("-quality"), QStringLiteral("90"), rgb}) ||
      !Convert({rgb, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), QStringLiteral("-quality"),
                QStringLiteral("90"), cmyk})) {
    std::fprintf(stderr, "ImageMagick's convert could not make the test JPEGs\n");
    return 1;
  }

  struct TSide {
    const char* Name;
    QString File;
    const char* Mode;
    std::vector<double> Ms;
    std::string Digest;
  };
  std::vector<TSide> sides = {{"CMYKFirstLoad", cmyk, "lazy", {}, {}},
                              {"CMYKBothTransforms", cmyk, "both", {}, {}},
                              {"RGBFirstLoad", rgb, "lazy", {}, {}}};
  const QString self = QCoreApplication::applicationFilePath();
  for (int round = 0; round < kRounds; ++round) {
    for (TSide& side : sides) {
      TChildResult r;
      if (!RunOnce(self, side.File, side.Mode, r)) return 1;
      side.Ms.push_back(r.Ms);
      side.Digest = r.Digest;
    }
  }
  if (sides[0].Digest != sides[1].Digest) {
    std::fprintf(stderr, "the two CMYK loads gave different pixels\n");
    return 1;
  }

  std::printf("first load in a fresh process, %dx%d JPEG, %d rounds (ms)\n", kWidth, kHeight, kRounds);
  std::printf("%-22s %10s %10s %10s\n", "", "min", "median", "max");
  for (const TSide& s : sides)
    std::printf("%-22s %10.2f %10.2f %10.2f\n", s.Name, *std::min_element(s.Ms.begin(), s.Ms.end()), Median(s.Ms),
                *std::max_element(s.Ms.begin(), s.Ms.end()));
  std::printf("\n%-22s / %-22s %8.2f\n", "CMYKFirstLoad", "RGBFirstLoad", Median(sides[0].Ms) / Median(sides[2].Ms));
  std::printf("%-22s / %-22s %8.2f\n", "CMYKFirstLoad", "CMYKBothTransforms",
              Median(sides[0].Ms) / Median(sides[1].Ms));
  return 0;
}
