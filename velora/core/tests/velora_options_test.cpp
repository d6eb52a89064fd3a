#include "velora/core/velora_options.h"

#include "platform/graphics/colors.h"

#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Bytes);
}

// The file as another program decodes it; empty when iconv is missing.
QString DecodedByIconv(const QString& Path) {
  QProcess iconv;
  iconv.start("iconv", {"-f", "UTF-16", "-t", "UTF-8", Path});
  if (!iconv.waitForStarted() || !iconv.waitForFinished() || iconv.exitCode() != 0) return {};
  return QString::fromUtf8(iconv.readAllStandardOutput());
}

TEST(VeloraOptions, MissingFileGivesTheDefaults) {
  QTemporaryDir dir;
  TVeloraOptions o;
  o.Load(dir.filePath(VeloraIniName));
  EXPECT_TRUE(o.FirstRun());
  EXPECT_TRUE(o.LoadProblem().isEmpty());
  EXPECT_EQ(o.Int("Style_Value"), 0);
  EXPECT_EQ(o.Int("Step_Value"), 8);
  EXPECT_EQ(o.Int("Delay_Value"), 30);
  EXPECT_TRUE(o.Bool("RandomStyle_Checked"));
  EXPECT_FALSE(o.Bool("ManualStyle_Checked"));
  EXPECT_TRUE(o.Bool("TurnChangeSet_Checked"));
  EXPECT_EQ(o.Int("AutoMonitorSwitchMonitor2_ItemIndex"), 1);
  EXPECT_EQ(o.Color("FontColor_Value"), clRed);
  EXPECT_EQ(o.Color("BackgroundColor_SelectedColor"), clDefault);
  EXPECT_EQ(o.Text("TimeButton_Caption"), QString("Seconds"));
  EXPECT_EQ(o.Text("OpenWithProgram9_Caption"), QString("9."));
  EXPECT_FALSE(o.Bool("RemoteActiveCheckBox_Checked")) << "the remote control starts off";
  EXPECT_FALSE(o.Bool("RemoteShareDetails_Checked")) << "paths and GPS stay home unless the user allows them";
  EXPECT_EQ(o.ShowPauseMilliseconds(), 5000);
  EXPECT_FALSE(QFile::exists(dir.filePath(VeloraIniName)));
  EXPECT_THROW(o.Bool("Style_Value"), std::invalid_argument);
}

TEST(VeloraOptions, SavedOptionsReadBackAndAreUtf16WithByteOrderMark) {
  QTemporaryDir dir;
  const QString name = dir.filePath(VeloraIniName);
  TVeloraOptions o;
  o.Load(name);
  o.SetInt("Style_Value", 176);
  o.SetBool("SubFolders_Checked", false);
  o.SetText("TimeButton_Caption", "Hours");
  o.SetInt("ShowPause_Value", 600);
  o.SetColor("FrameColor_SelectedColor", 0x123456);
  o.SetText("ImageInfoMask_Text", "<File> ü");
  o.AddFolderToHistory("/photos/a");
  o.AddFolderToHistory("/photos/b");
  o.SetMediaFile("/music/x.mp3");
  String error;
  ASSERT_TRUE(o.SetFolder("/photos/a;/photos/b", error)) << error.toStdString();
  ASSERT_TRUE(o.Save(error)) << error.toStdString();

  const QByteArray bytes = ReadAll(name);
  ASSERT_GE(bytes.size(), 2);
  EXPECT_EQ(uint8_t(bytes[0]), 0xFF);
  EXPECT_EQ(uint8_t(bytes[1]), 0xFE);
  const QString text = DecodedByIconv(name);
  if (text.isEmpty()) {
    GTEST_LOG_(INFO) << "iconv not found: the outside check of the encoding is skipped";
  } else {
    EXPECT_TRUE(text.contains("[Velora]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Folder=/photos/a;/photos/b")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Velora Options]"));
    EXPECT_TRUE(text.contains("Style_Value=176"));
    EXPECT_TRUE(text.contains("SubFolders_Checked=FALSE"));
    EXPECT_TRUE(text.contains("FrameColor_SelectedColor=$00123456"));
    EXPECT_TRUE(text.contains("[Velora Options\\Edit_CurrentFolders_Items]")) << text.toStdString();
  }

  TVeloraOptions again;
  again.Load(name);
  EXPECT_FALSE(again.FirstRun());
  EXPECT_EQ(again.Int("Style_Value"), 176);
  EXPECT_FALSE(again.Bool("SubFolders_Checked"));
  EXPECT_EQ(again.Color("FrameColor_SelectedColor"), 0x123456);
  EXPECT_EQ(again.Text("ImageInfoMask_Text"), QString("<File> ü"));
  EXPECT_EQ(again.List("Edit_CurrentFolders_Items"), QStringList({"/photos/b", "/photos/a"}));
  EXPECT_EQ(again.Folder(), QString("/photos/a;/photos/b"));
  EXPECT_EQ(again.MediaFile(), QString("/music/x.mp3"));
  // 600 hours is past what a 32-bit millisecond count holds.
  EXPECT_EQ(again.ShowPauseMilliseconds(), int64_t(2160000000));
}

TEST(VeloraOptions, ValuesOfTheWrongFormKeepTheirDefaultAlone) {
  QTemporaryDir dir;
  const QString name = dir.filePath(VeloraIniName);
  WriteAll(name,
           "[Velora Options]\r\nStyle_Value=abc\r\nStep_Value=12\r\nAuto_Checked=no\r\nNonStop_Checked=maybe\r\n"
           "ShowTrayIcon_Checked=Y\r\nFontColor_Value=clNoSuch\r\n");
  TVeloraOptions o;
  o.Load(name);
  EXPECT_TRUE(o.LoadProblem().isEmpty()) << o.LoadProblem().toStdString();
  EXPECT_EQ(o.Int("Style_Value"), 0);
  EXPECT_EQ(o.Int("Step_Value"), 12);
  EXPECT_FALSE(o.Bool("Auto_Checked"));
  EXPECT_TRUE(o.Bool("NonStop_Checked"));
  EXPECT_TRUE(o.Bool("ShowTrayIcon_Checked"));
  EXPECT_EQ(o.Color("FontColor_Value"), clRed);
}

TEST(VeloraOptions, FileThatDoesNotParseIsKeptUntilTheUserSaves) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* problem;
  };
  const Case cases[] = {
      {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "it is not a text file"},
      {"stray line", "[Velora]\r\nFolder=/a\r\nthis is no ini line\r\n", "line 3 is neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString name = dir.filePath(VeloraIniName);
    WriteAll(name, c.bytes);
    TVeloraOptions o;
    o.Load(name);
    EXPECT_FALSE(o.FirstRun());
    EXPECT_TRUE(o.LoadProblem().contains(c.problem)) << o.LoadProblem().toStdString();
    EXPECT_TRUE(o.LoadProblem().contains("the default options are used")) << o.LoadProblem().toStdString();
    EXPECT_EQ(o.Int("Step_Value"), 8);
    EXPECT_TRUE(o.Folder().isEmpty());

    String error;
    EXPECT_TRUE(o.SetFolder("/new", error));
    EXPECT_EQ(ReadAll(name), c.bytes) << "changed before the user saved";

    ASSERT_TRUE(o.Save(error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(name + ".new"));
    TVeloraOptions again;
    again.Load(name);
    EXPECT_TRUE(again.LoadProblem().isEmpty()) << again.LoadProblem().toStdString();
    EXPECT_EQ(again.Folder(), QString("/new"));
  }
}

TEST(VeloraOptions, FolderIsWrittenAtOnceAndHistoryHoldsNoDuplicates) {
  QTemporaryDir dir;
  const QString name = dir.filePath(VeloraIniName);
  TVeloraOptions o;
  o.Load(name);
  String error;
  ASSERT_TRUE(o.SetFolder("/pics", error)) << error.toStdString();
  TVeloraOptions other;
  other.Load(name);
  EXPECT_EQ(other.Folder(), QString("/pics"));

  for (int i = 0; i < 60; ++i) o.AddFolderToHistory(QString("/f%1").arg(i));
  o.AddFolderToHistory("/f30");
  o.AddFolderToHistory("");
  const QStringList history = o.List("Edit_CurrentFolders_Items");
  EXPECT_EQ(history.size(), FolderHistoryMax);
  EXPECT_EQ(history.first(), QString("/f30"));
  EXPECT_EQ(history.count("/f30"), 1);
  o.RemoveFolderFromHistory("/f30");
  EXPECT_FALSE(o.List("Edit_CurrentFolders_Items").contains("/f30"));
}

TEST(VeloraOptions, PauseInMilliseconds) {
  struct Case {
    int64_t pause;
    const char* unit;
    int64_t ms;
  };
  const Case cases[] = {{5, "Seconds", 5000}, {1, "Minutes", 60000}, {600, "Hours", 2160000000LL},
                        {600, "Minutes", 36000000}, {3, "Fortnights", 3000}};
  for (const Case& c : cases) EXPECT_EQ(PauseMilliseconds(c.pause, c.unit), c.ms) << c.unit;
}

}  // namespace
