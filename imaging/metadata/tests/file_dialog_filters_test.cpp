// File dialog filters built from the format registry of the started library.
#include "imaging/metadata/file_dialog_filters.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/settings/ie_global_settings.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

namespace {

using TPairs = std::vector<std::pair<String, String>>;

// The filter as (description, masks) pairs; a filter with an odd number of
// parts is a fault.
TPairs Pairs(const String& Filter) {
  const QStringList parts = Filter.split(QLatin1Char('|'));
  EXPECT_EQ(parts.size() % 2, 0) << Filter.toStdString();
  TPairs pairs;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

String EntryOf(TIOFileType Type) {
  const TIEFileFormatInfo* e = IEFormatInfoFromType(Type);
  return e ? e->FullName : String();
}

// Building a filter asks for the PDF engine, which loads the PDF library
// on first use; the other tests of this binary expect it not loaded, so the
// filter tests run with it blocked, as on a machine without it.
class FileDialogFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    fOld = IEGetGlobalSettings()->OnLoadPlugIn();
    IEGetGlobalSettings()->SetOnLoadPlugIn([](TObject*, TIEPlugIn PlugIn, String&, bool& Allow) {
      if (PlugIn == iepiPDFium) Allow = false;
    });
  }
  void TearDown() override { IEGetGlobalSettings()->SetOnLoadPlugIn(fOld); }

 private:
  TIELoadPlugInEvent fOld;
};

bool HasEntry(const TPairs& P, TIOFileType Type) {
  for (const auto& [d, m] : P)
    if (d.startsWith(EntryOf(Type) + QStringLiteral(" ("))) return true;
  return false;
}

TEST_F(FileDialogFilters, CutExtensionList) {
  struct {
    const char* list;
    int32_t count;
    bool ellipsis;
    const char* out;
  } cases[] = {
      {"*.a;*.b;*.c;*.d", 2, false, "*.a;*.b"},
      {"*.a;*.b;*.c;*.d", 3, true, "*.a;*.b;*.c..."},
      {"*.a;*.b", 5, true, "*.a;*.b"},
      {"*.a;*.b", 1, false, "*.a"},
      {"*.a;", 1, true, "*.a..."},
      {"", 2, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IECutExtensionList(QString::fromLatin1(c.list), c.count, c.ellipsis), QString::fromLatin1(c.out))
        << c.list << " " << c.count;
}

TEST_F(FileDialogFilters, MasksOfOneCodeAndOfAll) {
  EXPECT_EQ(IEGetFileTypeMasks(15), QStringLiteral("*.AVI"));
  EXPECT_EQ(IEGetFileTypeMasks(22), QStringLiteral("*.WMV"));
  EXPECT_EQ(IEGetFileTypeMasks(23), QStringLiteral("*.MPEG;*.MPG;*.MP4;*.MKV"));
  EXPECT_EQ(IEGetFileTypeMasks(4242), QString());
  const String jpeg = IEGetFileTypeMasks(ioJPEG);
  EXPECT_TRUE(jpeg.startsWith(QStringLiteral("*.jpeg;*.jpg"))) << jpeg.toStdString();

  const String load = IEGetAllExtensionMasks(true, false, true);
  EXPECT_TRUE(load.contains(jpeg));
  EXPECT_TRUE(load.endsWith(QStringLiteral(";*.AVI;*.MPEG;*.MPG;*.MP4;*.MKV;*.WMV")));
  EXPECT_FALSE(load.contains(QStringLiteral(";;")));
  const String save = IEGetAllExtensionMasks(false, true, true);
  EXPECT_TRUE(save.endsWith(QStringLiteral(";*.AVI")));
  // Cursors are read, never written.
  const String cur = IEGetFileTypeMasks(ioCUR);
  ASSERT_EQ(cur, QStringLiteral("*.cur"));
  EXPECT_TRUE(load.contains(cur));
  EXPECT_FALSE(save.contains(cur));
}

TEST_F(FileDialogFilters, OpenFilterStartsWithTheGroupAndAllFiles) {
  const String filter = IEBuildFileDialogFilter(false, iesfImagesAndVideos, 0, String(), 0);
  const TPairs p = Pairs(filter);
  ASSERT_GE(p.size(), 6u);
  EXPECT_EQ(p[0].first, QStringLiteral("All Image Files (*.jpeg;*.png;*.bmp;*.tiff;*.gif...)"));
  EXPECT_TRUE(p[0].second.contains(QStringLiteral("*.jpg;")));
  EXPECT_EQ(p[1], std::make_pair(QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")));
  EXPECT_EQ(p[2].first, EntryOf(ioJPEG) + QStringLiteral(" (*.jpeg;*.jpg)"));
  EXPECT_EQ(p[2].second, IEGetFileTypeMasks(ioJPEG));
  EXPECT_EQ(p[3].first.left(EntryOf(ioPNG).size()), EntryOf(ioPNG));
  EXPECT_EQ(p[4].first.left(EntryOf(ioBMP).size()), EntryOf(ioBMP));
  // TIFF shows three masks, BMP one.
  EXPECT_EQ(p[5].first.count(QLatin1Char(';')), 2);
  EXPECT_EQ(p[4].first.count(QLatin1Char(';')), 0);
  EXPECT_EQ(p.back(), std::make_pair(QStringLiteral("Windows Media Video (*.wmv)"), QStringLiteral("*.wmv")));
  EXPECT_EQ(p[p.size() - 3].first, QStringLiteral("AVI Video (*.avi)"));
  // Every format once.
  int jpegEntries = 0;
  for (const auto& pair : p)
    if (pair.first.startsWith(EntryOf(ioJPEG) + QStringLiteral(" ("))) ++jpegEntries;
  EXPECT_EQ(jpegEntries, 1);
  // Offered for opening exactly when the library can read them.
  for (TIOFileType t : {ioRAW, ioPS, ioCUR})
    EXPECT_EQ(HasEntry(p, t), bool(IEFormatInfoFromType(t)->ReadFunction)) << t;
  EXPECT_TRUE(HasEntry(p, ioCUR));
}

TEST_F(FileDialogFilters, SaveFiltersHoldNoGroup) {
  const TPairs p = Pairs(IEBuildFileDialogFilter(true, iesfImagesAndVideos, 0, String(), 0));
  for (const auto& pair : p) {
    EXPECT_FALSE(pair.first.startsWith(QStringLiteral("All "))) << pair.first.toStdString();
  }
  for (TIOFileType t : {ioRAW, ioPS, ioCUR})
    EXPECT_EQ(HasEntry(p, t), bool(IEFormatInfoFromType(t)->WriteFunction)) << t;
  EXPECT_FALSE(HasEntry(p, ioCUR));
  EXPECT_TRUE(HasEntry(p, ioPNG));
  // Without the PDF library the own writer writes PDF, when there is one.
  EXPECT_EQ(HasEntry(p, ioPDF), bool(IEFormatInfoFromType(ioPDF)->WriteFunction));
  const TPairs open = Pairs(IEBuildFileDialogFilter(false, iesfImagesOnly, 0, String(), 0));
  EXPECT_FALSE(HasEntry(open, ioPDF));
  EXPECT_EQ(p.back().first, QStringLiteral("AVI Video (*.avi)"));

  const TPairs png = Pairs(IEBuildFileDialogFilter(true, iesfImagesOnly, ioPNG, QStringLiteral("Mine|*.my"), 0));
  ASSERT_EQ(png.size(), 2u);
  EXPECT_TRUE(png[0].first.startsWith(EntryOf(ioPNG)));
  EXPECT_EQ(png[1], std::make_pair(QStringLiteral("Mine"), QStringLiteral("*.my")));
}

TEST_F(FileDialogFilters, DefaultTypeAndExtendedFilters) {
  const TPairs p =
      Pairs(IEBuildFileDialogFilter(false, iesfImagesOnly, ioPNG, QStringLiteral(" Raw data|*.dat;*.raw|Text|*.txt "), 0));
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(p[0].first.startsWith(EntryOf(ioPNG)));
  EXPECT_EQ(p[1], std::make_pair(QStringLiteral("Raw data"), QStringLiteral("*.dat;*.raw")));
  EXPECT_EQ(p[2], std::make_pair(QStringLiteral("Text"), QStringLiteral("*.txt")));
  EXPECT_TRUE(p[3].first.startsWith(QStringLiteral("All Image Files (")));
  EXPECT_TRUE(p[3].second.endsWith(QStringLiteral(";*.dat;*.raw;*.txt")));
  EXPECT_EQ(p[4].first, QStringLiteral("All Files (*.*)"));
}

TEST_F(FileDialogFilters, ShowFormatsChooseTheEntries) {
  const TPairs video = Pairs(IEBuildFileDialogFilter(false, iesfVideosOnly, 0, String(), 0));
  ASSERT_EQ(video.size(), 5u);
  EXPECT_EQ(video[0].first, QStringLiteral("All Video Files (*.avi;*.mpeg;*.mpg;*.mp4;*.mkv;*.wmv)"));
  EXPECT_EQ(video[0].second, QStringLiteral("*.avi;*.mpeg;*.mpg;*.mp4;*.mkv;*.wmv"));
  EXPECT_EQ(video[1].first, QStringLiteral("All Files (*.*)"));

  const TPairs all = Pairs(IEBuildFileDialogFilter(false, iesfAllOnly, 0, String(), 0));
  EXPECT_EQ(all[0].first, QStringLiteral("All Files (*.*)"));

  const TPairs layers = Pairs(IEBuildFileDialogFilter(false, iesfLayerFormatsOnly, 0, String(), 0));
  EXPECT_TRUE(layers[0].first.startsWith(QStringLiteral("All Layer Image Files (")));
  for (size_t i = 2; i < layers.size(); ++i) {
    bool layer = false;
    for (TIOFileType t : {18, 24, 26, 31}) layer = layer || layers[i].first.startsWith(EntryOf(t) + QStringLiteral(" ("));
    EXPECT_TRUE(layer) << layers[i].first.toStdString();
  }

  const TPairs multi = Pairs(IEBuildFileDialogFilter(false, iesfMultiImagesOnly, 0, String(), 0));
  EXPECT_TRUE(multi[0].first.startsWith(QStringLiteral("All Multi-Image Files (")));
  EXPECT_TRUE(HasEntry(multi, ioTIFF));
  EXPECT_FALSE(HasEntry(multi, ioJPEG));
  EXPECT_FALSE(HasEntry(multi, ioCUR));
}

TEST_F(FileDialogFilters, MaxExtensionsLimitsTheGroup) {
  const TPairs p = Pairs(IEBuildFileDialogFilter(false, iesfImagesOnly, 0, String(), 2));
  EXPECT_TRUE(p[0].second.startsWith(QStringLiteral("*.jpeg;*.jpg;*.png")));
  EXPECT_FALSE(p[0].second.contains(QStringLiteral("*.jpe;")));
  // The format's own entry keeps every mask.
  EXPECT_TRUE(p[2].second.contains(QStringLiteral("*.jpe")));
}

}  // namespace
