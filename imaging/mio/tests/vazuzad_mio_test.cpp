// TVazuzAdMIO itself: binding of container and view, the insert position,
// the saver's frame order, the parameters-only readers and the dispatch by
// file-type code.
#include "imaging/mio/tests/mio_test_support.h"

#include "imaging/io/vazuzad_io.h"
#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "platform/rtl/streams.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace miotest;
using namespace outside_tools;

TEST(MioBinding, NewComponentOwnsAnEmptyContainer) {
  TVazuzAdMIO mio;
  EXPECT_TRUE(mio.IsBound());
  ASSERT_NE(mio.IEMBitmap(), nullptr);
  EXPECT_EQ(mio.ParamsCount(), 0);
  EXPECT_EQ(mio.NextInsertIndex(), 0);
  EXPECT_EQ(mio.VazuzAdVersion(), QStringLiteral("14.2.7"));
}

TEST(MioBinding, UnboundComponentDoesNothing) {
  TVazuzAdMIO mio;
  mio.SetAttachedIEMBitmap(nullptr);
  EXPECT_FALSE(mio.IsBound());
  EXPECT_EQ(mio.ParamsCount(), 0);
  EXPECT_EQ(mio.Params(0), nullptr);
  EXPECT_EQ(mio.ParamsList(), nullptr);
  TReadOnlyMemoryStream s("II*\0", 4);
  mio.SetAborting(true);
  EXPECT_FALSE(mio.LoadFromStreamTIFF(&s));
  EXPECT_FALSE(mio.Aborting());
  EXPECT_FALSE(mio.LastError().isEmpty());
}

TEST(MioBinding, ViewReplacesTheOwnedContainer) {
  TRecordingMView view;
  TVazuzAdMIO mio;
  mio.SetAttachedMView(&view);
  EXPECT_EQ(mio.IEMBitmap(), &view.Frames);
  EXPECT_EQ(mio.AttachedIEMBitmap(), nullptr);
  EXPECT_EQ(view.Handlers.size(), 1u);
  // A null container keeps the view.
  mio.SetAttachedIEMBitmap(nullptr);
  EXPECT_EQ(mio.AttachedMView(), &view);
  // A container forgets the view.
  TIEMultiBitmap other;
  mio.SetAttachedIEMBitmap(&other);
  EXPECT_EQ(mio.AttachedMView(), nullptr);
  EXPECT_EQ(mio.IEMBitmap(), &other);
  EXPECT_TRUE(view.Handlers.empty());
  // Back to a view, then no view: a new empty owned container.
  mio.SetAttachedMView(&view);
  mio.SetAttachedMView(nullptr);
  ASSERT_NE(mio.IEMBitmap(), nullptr);
  EXPECT_NE(mio.IEMBitmap(), &other);
  EXPECT_EQ(mio.IEMBitmap()->Count(), 0);
  // A view that goes away is forgotten.
  mio.SetAttachedMView(&view);
  mio.ViewBitmapChanged(&view, 1);
  EXPECT_FALSE(mio.IsBound());
}

TEST(MioBinding, InsertPositionFollowsTheViewSelection) {
  TRecordingMView view;
  for (int i = 0; i < 6; ++i) AddFrame(view.Frames, 4, 4, i);
  TVazuzAdMIO mio;
  mio.SetAttachedMView(&view);
  view.Selected = 4;
  EXPECT_EQ(mio.NextInsertIndex(), 5);
  view.Selected = -1;
  EXPECT_EQ(mio.NextInsertIndex(), 6);

  // A two-frame GIF loaded with frame 2 selected lands at 3 and 4.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("two.gif"));
  TIEMultiBitmap source;
  AddFrame(source, 9, 9, 7);
  AddFrame(source, 9, 9, 8);
  TVazuzAdMIO::CreateFromIEMBitmap(&source)->SaveToFileGIF(file);
  view.Selected = 2;
  view.NoSelectOnAdd = true;
  ASSERT_TRUE(mio.LoadFromFileGIF(file)) << mio.LastError().toStdString();
  ASSERT_EQ(view.Frames.Count(), 8);
  EXPECT_EQ(view.Frames.GetImageWidth(3), 9);
  EXPECT_EQ(view.Frames.GetImageWidth(4), 9);
  EXPECT_EQ(view.Frames.GetImageWidth(5), 4);
  EXPECT_EQ(view.Frames.GetParams(3)->ImageIndex(), 3);
  EXPECT_EQ(view.Locks, 0);
  EXPECT_GE(view.Updates, 1);
  EXPECT_EQ(view.Tasks.front(), ietLoading);
  EXPECT_EQ(view.Tasks.back(), ietUnknown);
}

TEST(MioSave, SelectedFramesAreWrittenInSelectionOrder) {
  TRecordingMView view;
  for (int i = 0; i < 6; ++i) AddFrame(view.Frames, 10 + i, 5, i);
  view.Selection = {5, 2};
  TVazuzAdMIO mio;
  mio.SetAttachedMView(&view);
  TMemoryStream s;
  mio.SaveToStreamTIFF(&s, true);
  ASSERT_FALSE(mio.Aborting()) << mio.LastError().toStdString();
  s.SetPosition(0);
  TIEMultiBitmap back;
  ASSERT_TRUE(TVazuzAdMIO::CreateFromIEMBitmap(&back)->LoadFromStreamTIFF(&s));
  EXPECT_EQ(FrameSizes(back), QStringList({"15x5", "12x5"}));
  // The saved frames' ImageIndex is their output position.
  EXPECT_EQ(view.Frames.GetParams(5)->ImageIndex(), 0);
  EXPECT_EQ(view.Frames.GetParams(2)->ImageIndex(), 1);
}

TEST(MioSave, NotificationsOfASave) {
  TIEMultiBitmap frames;
  AddFrame(frames, 6, 6, 1);
  AddFrame(frames, 6, 6, 2);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  std::vector<int32_t> progress;
  int finished = 0;
  mio->OnProgress = [&](TObject*, int32_t per) { progress.push_back(per); };
  mio->OnFinishWork = [&](TObject*) { ++finished; };
  TMemoryStream s;
  mio->SaveToStreamGIF(&s);
  EXPECT_EQ(finished, 1);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  EXPECT_EQ(mio->ProgressTask(), ietUnknown);
}

// ---- Parameters only ----

TEST(MioParams, EveryPageWithoutPixels) {
  TIEMultiBitmap frames;
  AddFrame(frames, 11, 3, 1);
  AddFrame(frames, 12, 4, 2);
  AddFrame(frames, 13, 5, 3);
  TMemoryStream s;
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToStreamTIFF(&s);
  s.SetPosition(s.Size() / 2);  // read from the start whatever the position
  TVazuzAdMIO mio;
  int finished = 0;
  mio.OnFinishWork = [&](TObject*) { ++finished; };
  ASSERT_TRUE(mio.ParamsFromStream(&s, ioUnknown)) << mio.LastError().toStdString();
  EXPECT_EQ(mio.ParamsCount(), 3);
  EXPECT_EQ(mio.IEMBitmap()->Count(), 0);
  EXPECT_EQ(mio.Params(1)->Width(), 12);
  EXPECT_EQ(mio.Params(2)->Height(), 5);
  EXPECT_EQ(finished, 1);

  const std::vector<uint8_t>& bytes = s.Bytes();
  TVazuzAdMIO fromBuffer;
  ASSERT_TRUE(fromBuffer.ParamsFromBuffer(bytes.data(), int32_t(bytes.size()), ioTIFF));
  EXPECT_EQ(fromBuffer.ParamsCount(), 3);
}

TEST(MioParams, Refusals) {
  TVazuzAdMIO mio;
  int finished = 0;
  mio.OnFinishWork = [&](TObject*) { ++finished; };
  EXPECT_FALSE(mio.ParamsFromBuffer(nullptr, 10, ioTIFF));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_EQ(mio.LastError(), QStringLiteral("No data to read"));
  TReadOnlyMemoryStream junk("certainly not an image", 22);
  EXPECT_FALSE(mio.ParamsFromStream(&junk, ioUnknown));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_FALSE(mio.LastError().isEmpty());
  EXPECT_EQ(finished, 0);
}

// ---- Dispatch ----

TEST(MioDispatch, Predicates) {
  struct Case {
    TIOFileType Code;
    bool Multi, Save;
  };
  const Case cases[] = {{ioTIFF, true, true}, {ioGIF, true, true},    {ioICO, true, true},   {ioCUR, false, false},
                        {ioPS, false, true},  {ioPDF, true, true},    {ioDCX, true, true},   {ioJPEG, false, false},
                        {ioAVI, true, true},  {ioWEBP, true, false},  {ioZIPARCHIVE, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IEMIOFormatIsMultiFrame(c.Code), c.Multi) << c.Code;
    EXPECT_EQ(IEMIOCanSaveFormat(c.Code), c.Save) << c.Code;
  }
}

TEST(MioDispatch, SaveChoosesTheCode) {
  QTemporaryDir dir;
  TIEMultiBitmap frames;
  AddFrame(frames, 6, 4, 1);
  auto mio = TVazuzAdMIO::CreateFromIEMBitmap(&frames);
  // A single-image extension decides the code: nothing is written.
  const QString jpg = dir.filePath(QStringLiteral("a.jpg"));
  mio->SaveToFile(jpg, false);
  EXPECT_TRUE(mio->Aborting());
  EXPECT_FALSE(mio->LastError().isEmpty());
  EXPECT_FALSE(QFile::exists(jpg));
  // No code from the name, nothing loaded: TIFF.
  const QString odd = dir.filePath(QStringLiteral("a.xyz"));
  mio->SaveToFile(odd, false);
  EXPECT_FALSE(mio->Aborting());
  EXPECT_TRUE(ReadFileBytes(odd).startsWith("II"));
  // After a GIF load the same name gives a GIF.
  const QString gif = dir.filePath(QStringLiteral("b.gif"));
  mio->SaveToFile(gif, false);
  TIEMultiBitmap loaded;
  auto other = TVazuzAdMIO::CreateFromIEMBitmap(&loaded);
  ASSERT_TRUE(other->LoadFromFileGIF(gif));
  const QString odd2 = dir.filePath(QStringLiteral("c.xyz"));
  other->SaveToFile(odd2, false);
  EXPECT_TRUE(ReadFileBytes(odd2).startsWith("GIF89a"));
  // No stream road for video.
  TMemoryStream s;
  mio->SaveToStream(&s, ioAVI);
  EXPECT_TRUE(mio->Aborting());
  EXPECT_EQ(s.Size(), 0);
  // An empty name.
  mio->SaveToFile(QStringLiteral("  "), false);
  EXPECT_TRUE(mio->Aborting());
}

// Refusals of the load dispatch say why.
TEST(MioDispatch, LoadRefusals) {
  TVazuzAdMIO mio;
  mio.LoadFromBuffer(nullptr, 0, ioUnknown);
  EXPECT_TRUE(mio.Aborting());
  EXPECT_EQ(mio.LastError(), QStringLiteral("No data to load"));
  EXPECT_FALSE(mio.LoadFromFile(String(), false));
  EXPECT_EQ(mio.LastError(), QStringLiteral("No file name given"));
  // An address goes to the download, which refuses an empty host.
  EXPECT_FALSE(mio.LoadFromFile(QStringLiteral("http://"), false));
  EXPECT_TRUE(mio.Aborting());
  EXPECT_FALSE(mio.LastError().isEmpty());
  EXPECT_FALSE(mio.LoadFromFile(QStringLiteral("ftp://example.invalid/a.gif"), ioGIF));
  EXPECT_TRUE(mio.LastError().contains(QStringLiteral("FTP"))) << mio.LastError().toStdString();
  // Sources another unit brings fail cleanly until then.
  EXPECT_FALSE(mio.LoadFromFile(QStringLiteral("/nonexistent/clip.avi"), ioAVI));
  EXPECT_FALSE(mio.LastError().isEmpty());
  EXPECT_EQ(mio.IEMBitmap()->Count(), 0);
}

TEST(MioDispatch, LoadByNameAndContent) {
  QTemporaryDir dir;
  TIEMultiBitmap frames;
  AddFrame(frames, 6, 4, 1);
  AddFrame(frames, 6, 4, 2);
  const QString tif = dir.filePath(QStringLiteral("pages.tif"));
  TVazuzAdMIO::CreateFromIEMBitmap(&frames)->SaveToFileTIFF(tif);
  const QString bare = dir.filePath(QStringLiteral("noextension"));
  ASSERT_TRUE(QFile::copy(tif, bare));
  {
    TVazuzAdMIO mio;
    EXPECT_FALSE(mio.LoadFromFile(bare, false));
    EXPECT_TRUE(mio.Aborting());
    EXPECT_TRUE(mio.LoadFromFile(bare, true)) << mio.LastError().toStdString();
    EXPECT_EQ(mio.IEMBitmap()->Count(), 2);
  }
  {
    // A single-image format goes through the container's own loading.
    TVazuzAdIO single;
    single.IEBitmap()->Allocate(5, 3, ie24RGB);
    const QString bmp = dir.filePath(QStringLiteral("one.bmp"));
    single.SaveToFile(bmp);
    TVazuzAdMIO mio;
    EXPECT_TRUE(mio.LoadFromFile(bmp, false)) << mio.LastError().toStdString();
    EXPECT_EQ(mio.IEMBitmap()->Count(), 1);
    EXPECT_EQ(mio.IEMBitmap()->Filename(), bmp);
  }
  {
    TVazuzAdMIO mio;
    TReadOnlyMemoryStream junk("nothing to see", 14);
    mio.SetAborting(false);
    EXPECT_FALSE(mio.LoadFromStream(&junk, ioUnknown));
    EXPECT_FALSE(mio.Aborting());
  }
  {
    // Several names at once, the last "|" ending the list.
    TRecordingMView view;
    TVazuzAdMIO mio;
    mio.SetAttachedMView(&view);
    mio.LoadFromFiles(tif + QStringLiteral(" | ") + bare + QStringLiteral("|"), false, false);
    EXPECT_EQ(view.Frames.Count(), 2);  // the bare name is not loaded by extension
    ASSERT_EQ(view.BottomTexts.size(), 2u);
    EXPECT_EQ(view.BottomTexts[0].second, QStringLiteral("pages.tif"));
    EXPECT_EQ(view.BottomTexts[1].second, QStringLiteral("noextension"));
    // Loaded only when viewed: one empty frame per name.
    TRecordingMView lazy;
    TVazuzAdMIO later;
    later.SetAttachedMView(&lazy);
    later.LoadFromFiles(tif, false, true);
    ASSERT_EQ(lazy.FileNames.size(), 1u);
    EXPECT_EQ(lazy.FileNames[0].second, tif + QStringLiteral("::0"));
    EXPECT_EQ(lazy.Frames.Count(), 1);
  }
}

}  // namespace
