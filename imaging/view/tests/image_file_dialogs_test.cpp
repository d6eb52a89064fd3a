// The I/O component's open and save dialogs answered through the dialog hook,
// the chosen frame reaching the parameter record, the preview pane's picture,
// and loads from Qt resource files built by rcc.
#include "imaging/view/image_file_dialogs.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/hidden_view.h"
#include "platform/widgets/dialogs.h"
#include "testsupport/outside_tools.h"
#include "testsupport/raised_message.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

// Answers every dialog with a fixed choice, recording what it was asked.
class TFakeDialogs : public TIEFileDialogs {
 public:
  bool Execute(const TIEFileDialogRequest& Request, TIEFileDialogAnswer& Answer) override {
    Asked = Request;
    if (!Choose) return false;
    Answer.FileNames = Files;
    Answer.SelectedFrame = Frame;
    return true;
  }
  TIEFileDialogRequest Asked;
  bool Choose = true;
  QStringList Files;
  int32_t Frame = 0;
};

// Installs Dialogs for the scope and puts the start-up's back.
class TScopedFileDialogs {
 public:
  explicit TScopedFileDialogs(TIEFileDialogs* Dialogs) : fOld(IESetFileDialogs(Dialogs)) {}
  ~TScopedFileDialogs() { IESetFileDialogs(fOld); }
  TScopedFileDialogs(const TScopedFileDialogs&) = delete;
  TScopedFileDialogs& operator=(const TScopedFileDialogs&) = delete;

 private:
  TIEFileDialogs* fOld;
};

const QString kRcc = QStringLiteral("/usr/lib/qt6/libexec/rcc");

// A Qt binary resource file holding Files (name in the resource tree -> bytes).
QString BuildResourceFile(const QTemporaryDir& Dir, const std::vector<std::pair<QString, QByteArray>>& Files) {
  QString qrc = QStringLiteral("<RCC><qresource prefix=\"/\">");
  for (const auto& [name, bytes] : Files) {
    const QString path = Dir.filePath(QStringLiteral("src/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    outside_tools::WriteFileBytes(path, bytes);
    qrc += QStringLiteral("<file alias=\"") + name + QStringLiteral("\">src/") + name + QStringLiteral("</file>");
  }
  qrc += QStringLiteral("</qresource></RCC>");
  const QString qrcPath = Dir.filePath(QStringLiteral("images.qrc"));
  outside_tools::WriteFileBytes(qrcPath, qrc.toUtf8());
  const QString out = Dir.filePath(QStringLiteral("images.rcc"));
  const auto r = outside_tools::RunTool(kRcc, {QStringLiteral("--binary"), qrcPath, QStringLiteral("-o"), out});
  return r.Ok() ? out : QString();
}

QByteArray PngBytes(int W, int H, QRgb Colour) {
  QImage image(W, H, QImage::Format_RGB32);
  image.fill(Colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

TEST(ImageFileDialogs, OpenDialogAnswersAndFilters) {
  TIEHiddenView view;
  TVazuzAdIO* io = view.IO();
  std::vector<TFileDialogOptions> asked;
  QStringList answer = {QStringLiteral("/pics/a.jpg"), QStringLiteral("/pics/b.png")};
  TDialogHandler handler;
  handler.OpenFile = [&](TFileDialogOptions& Options, QStringList& Files) {
    asked.push_back(Options);
    Files = answer;
    return !answer.isEmpty();
  };
  handler.SaveFile = [&](TFileDialogOptions& Options) {
    asked.push_back(Options);
    Options.FileName = QStringLiteral("/pics/out.tif");
    return true;
  };
  const TScopedDialogHandler scoped(handler);

  EXPECT_EQ(io->ExecuteOpenDialog(QStringLiteral("/pics"), QString(), false, 0, QString(), true, QStringLiteral("Pick"),
                                  QStringLiteral("Mine|*.abc"), 0, 0, iesfImagesOnly),
            QStringLiteral("/pics/a.jpg|/pics/b.png"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Filter, QStringLiteral("Mine|*.abc"));
  EXPECT_EQ(asked[0].Title, QStringLiteral("Pick"));
  EXPECT_EQ(asked[0].InitialDir, QStringLiteral("/pics"));
  EXPECT_TRUE(asked[0].AllowMultiSelect);

  // Without a filter the registry's formats are offered; one format when limited to it.
  EXPECT_EQ(io->ExecuteOpenDialog(QStringLiteral("Pick"), 0, 0, false, iesfImagesOnly), QStringLiteral("/pics/a.jpg"));
  EXPECT_EQ(asked[1].Filter, IEFileDialogDefaultFilter(false, iesfImagesOnly, 0, 0, QString()));
  EXPECT_TRUE(asked[1].Filter.contains(QStringLiteral("*.jpg"))) << asked[1].Filter.toStdString();
  io->ExecuteOpenDialog(QStringLiteral("Pick"), 0, ioPNG, false, iesfImagesOnly);
  EXPECT_TRUE(asked[2].Filter.endsWith(QStringLiteral("|*.png"))) << asked[2].Filter.toStdString();
  EXPECT_FALSE(asked[2].Filter.contains(QStringLiteral("*.jpg"))) << asked[2].Filter.toStdString();

  EXPECT_EQ(io->ExecuteSaveDialog(QStringLiteral("Save"), ioTIFF, 0, false, iesfImagesOnly, false), QStringLiteral("/pics/out.tif"));
  EXPECT_FALSE(asked[3].OverwritePrompt);
  EXPECT_TRUE(asked[3].Filter.contains(QStringLiteral("*.tif"))) << asked[3].Filter.toStdString();

  // Cancelled: an empty name and the record as it was.
  answer.clear();
  io->GetParams()->SetImageIndex(0);
  EXPECT_EQ(io->ExecuteOpenDialog(QStringLiteral("Pick"), 0, 0, false, iesfImagesOnly), QString());
  EXPECT_EQ(io->GetParams()->ImageIndex(), 0);
}

TEST(ImageFileDialogs, ChosenFrameBecomesTheImageIndex) {
  TIEHiddenView view;
  TFakeDialogs fake;
  fake.Files = {QStringLiteral("/pics/pages.tif")};
  fake.Frame = 2;
  {
    const TScopedFileDialogs scoped(&fake);
    EXPECT_EQ(view.IO()->ExecuteOpenDialog(QStringLiteral("Pick"), 0, 0, false, iesfImagesOnly), QStringLiteral("/pics/pages.tif"));
    EXPECT_EQ(view.IO()->GetParams()->ImageIndex(), 2);
    EXPECT_FALSE(fake.Asked.Save);
    fake.Choose = false;
    fake.Frame = 5;
    EXPECT_EQ(view.IO()->ExecuteOpenDialog(QStringLiteral("Pick"), 0, 0, false, iesfImagesOnly), QString());
    EXPECT_EQ(view.IO()->GetParams()->ImageIndex(), 2);
  }
  const TScopedFileDialogs none(nullptr);
  EXPECT_EQ(RaisedMessage([&] { view.IO()->ExecuteSaveDialog(QString(), 0, 0, false, iesfImagesOnly, true); }),
            QStringLiteral("File dialogs are not available"));
}

TEST(ImageFileDialogs, PreviewIsBoundedAndSaysWhy) {
  QTemporaryDir dir;
  const QString wide = dir.filePath(QStringLiteral("wide.png"));
  outside_tools::WriteFileBytes(wide, PngBytes(400, 100, qRgb(200, 10, 10)));
  TIEDialogPreview p = IEDialogPreview(wide, 200);
  EXPECT_EQ(p.Picture.size(), QSize(200, 50));
  EXPECT_EQ(QColor(p.Picture.pixel(100, 25)), QColor(200, 10, 10));
  EXPECT_EQ(p.Text, QStringLiteral("400 x 100"));

  // A header that promises 30000 x 30000 pixels is described, not decoded.
  QByteArray huge = PngBytes(1, 1, qRgb(0, 0, 0));
  const auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) huge[at + i] = char(v >> (24 - 8 * i));
  };
  put32(16, 30000);
  put32(20, 30000);
  // The header chunk's checksum over its type and data, so that only the size is hostile.
  uint32_t crc = 0xFFFFFFFFu;
  for (int i = 12; i < 29; ++i) {
    crc ^= uint8_t(huge[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put32(29, ~crc);
  const QString hugeFile = dir.filePath(QStringLiteral("huge.png"));
  outside_tools::WriteFileBytes(hugeFile, huge);
  p = IEDialogPreview(hugeFile, 200);
  EXPECT_TRUE(p.Picture.isNull());
  EXPECT_TRUE(p.Text.startsWith(QStringLiteral("30000 x 30000"))) << p.Text.toStdString();

  const QString cut = dir.filePath(QStringLiteral("cut.png"));
  outside_tools::WriteFileBytes(cut, PngBytes(40, 40, qRgb(1, 2, 3)).left(40));
  p = IEDialogPreview(cut, 200);
  EXPECT_TRUE(p.Picture.isNull());
  EXPECT_TRUE(p.Text.startsWith(QStringLiteral("No preview"))) << p.Text.toStdString();

  if (outside_tools::ToolAvailable(QStringLiteral("convert"))) {
    const QString gif = dir.filePath(QStringLiteral("three.gif"));
    ASSERT_TRUE(outside_tools::RunInstalledTool(QStringLiteral("convert"),
                                                {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"),
                                                 QStringLiteral("xc:green"), QStringLiteral("xc:blue"), gif})
                    .Ok());
    EXPECT_EQ(IEDialogPreview(gif, 64).Frames, 3);
  }
}

TEST(ImageFileDialogs, LoadFromResourceFile) {
  if (!QFileInfo::exists(kRcc)) GTEST_SKIP() << "rcc missing";
  QTemporaryDir dir;
  const QString module = BuildResourceFile(dir, {{QStringLiteral("RCDATA/b_red.png"), PngBytes(3, 2, qRgb(255, 0, 0))},
                                                 {QStringLiteral("RCDATA/a_blue.png"), PngBytes(5, 4, qRgb(0, 0, 255))},
                                                 {QStringLiteral("RCDATA/c_text.png"), QByteArray("not an image")}});
  ASSERT_FALSE(module.isEmpty());
  TIEHiddenView view;
  TVazuzAdIO* io = view.IO();
  ASSERT_TRUE(io->LoadFromResource(module, QStringLiteral("RCDATA"), QStringLiteral("b_red.png")));
  EXPECT_EQ(view.IEBitmap()->Width(), 3);
  EXPECT_FALSE(io->GetParams()->IsResource);
  // By kind and index, in name order.
  ASSERT_TRUE(io->LoadFromResource(module, ietrRCData, 0));
  EXPECT_EQ(view.IEBitmap()->Width(), 5);
  EXPECT_FALSE(io->LoadFromResource(module, ietrRCData, 2));
  EXPECT_FALSE(io->GetParams()->IsResource);

  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { io->LoadFromResource(module, QStringLiteral("RCDATA"), QStringLiteral("gone.png")); },
       "Resource not found: RCDATA/gone.png"},
      {[&] { io->LoadFromResource(module, ietrRCData, 3); }, "Resource not found: RCDATA #3"},
      {[&] { io->LoadFromResource(module, ietrBitmap, 0); }, "Resource not found: BITMAP #0"},
      {[&] { io->LoadFromResource(dir.filePath(QStringLiteral("none.rcc")), ietrRCData, 0); },
       "Cannot open the resource file "},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(RaisedMessage(c.call).startsWith(QString::fromUtf8(c.message))) << c.message;
    EXPECT_FALSE(io->GetParams()->IsResource);
  }
}
