// Undo snapshots of a view's layers taken by its processing object: the
// whole layer set brought back after the edits that change it, in memory
// and in temporary files, redo going the other way; the layers' own records
// given back by identity; and image undo beside layers.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <string>

#include "imaging/layers/image_layer.h"
#include "imaging/layers/text_layer.h"
#include "imaging/pixel/temp_files.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/view/tests/layer_test_picture.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/streams.h"

namespace {

// What a user sees of the layers: kind, place, size, look, selection, and a
// sum over an image layer's pixels.
std::string Describe(TVazuzAdView& V) {
  std::string s = "current " + std::to_string(V.LayersCurrent());
  for (int32_t i = 0; i < V.LayersCount(); ++i) {
    TIELayer* l = V.GetLayer(i);
    s += " | " + std::to_string(int(l->Kind())) + " " + std::to_string(l->PosX()) + "," + std::to_string(l->PosY()) +
         " " + std::to_string(l->Width()) + "x" + std::to_string(l->Height()) + " o" +
         std::to_string(int(l->Opacity() * 100)) + (l->Selected() ? " sel" : "");
    if (l->Kind() == ielkImage) {
      TIEBitmap* b = static_cast<TIEImageLayer*>(l)->Bitmap();
      uint64_t sum = 0;
      for (int32_t y = 0; y < b->Height(); ++y)
        for (int32_t x = 0; x < b->Width(); ++x) {
          const TRGB p = b->GetPixels_ie24RGB(x, y);
          sum = sum * 31 + p.r + p.g * 3u + p.b * 7u;
        }
      s += " px" + std::to_string(sum);
    }
  }
  return s;
}

struct LayeredView {
  TVazuzAdView view;
  TVazuzAdProc proc{true};

  explicit LayeredView(TIELocation Location) {
    view.IEBitmap()->Assign(LayerTestPicture(40, 30, 10).get());
    view.Update();
    view.SetLayerOptions(LayerOptionBit(loAllowMultiSelect));
    const int32_t a =
        view.LayersAddEx(ielkImage, 4, 3, 0, 0, LayerTestPicture(20, 12, 90).release(), false, false, false);
    view.GetLayer(a)->SetOpacity(0.5);
    const int32_t t = view.LayersAdd(ielkText, 6, 10, 24, 12);
    static_cast<TIETextLayer*>(view.GetLayer(t))->SetText(QStringLiteral("Hi"));
    view.LayersAdd(ielkShape, 12, 8, 22, 16);
    view.GetLayer(2)->SetSelected(true);
    view.SetLayersCurrent(1);
    proc.SetAttachedVazuzAd(&view);
    proc.SetUndoLimit(5);
    proc.SetUndoLocation(Location);
  }
};

size_t UndoFilesInTemp() { return QDir(IETempFolder()).entryList({QStringLiteral("UND-*.tmp")}, QDir::Files).size(); }

}  // namespace

TEST(ViewLayerUndo, TheWholeLayerSetComesBackAfterEveryLayerEditAndRedoGoesForwardAgain) {
  struct Edit {
    const char* Name;
    std::function<void(TVazuzAdView&)> Run;
  };
  const Edit edits[] = {
      {"remove the selected layers", [](TVazuzAdView& V) { V.LayersRemove(kIELayersSelectedIndex); }},
      {"bring the current layer to the front", [](TVazuzAdView& V) { V.LayersArrange(1, 3, false); }},
      {"merge all", [](TVazuzAdView& V) { V.LayersMergeAll(true); }},
      {"convert the text layer to a picture",
       [](TVazuzAdView& V) { V.LayersConvertLayersEx(2, ielkImage, 1.0, false, false, false, false, false); }},
      {"move and fade a layer",
       [](TVazuzAdView& V) {
         V.GetLayer(3)->SetPosX(0);
         V.GetLayer(3)->SetOpacity(0.25);
       }},
  };
  // The snapshots' files are counted in a temporary folder of this test's
  // own: other tests running beside it make undo files in the shared one.
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const String sharedTemp = IEGetGlobalSettings()->TempPath();
  IEGetGlobalSettings()->SetTempPath(temp.path() + QLatin1Char('/'));
  struct TRestore {
    String Path;
    ~TRestore() { IEGetGlobalSettings()->SetTempPath(Path); }
  } restore{sharedTemp};
  for (const TIELocation location : {ieMemory, ieFile}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(e.Name) + (location == ieFile ? " (file)" : " (memory)"));
      const size_t filesBefore = UndoFilesInTemp();
      {
        LayeredView t(location);
        const std::string before = Describe(t.view);
        ASSERT_TRUE(t.proc.SaveUndo(QStringLiteral("Edit"), ieuObjectsAndLayers, true, 0));
        if (location == ieFile) {
          EXPECT_EQ(UndoFilesInTemp(), filesBefore + 1);
        }
        e.Run(t.view);
        const std::string after = Describe(t.view);
        ASSERT_NE(after, before);
        t.proc.Undo(true);
        EXPECT_EQ(Describe(t.view), before);
        EXPECT_EQ(t.proc.UndoCount(), 0);
        ASSERT_EQ(t.proc.RedoCount(), 1);
        EXPECT_EQ(t.proc.RedoCaptions(0), QStringLiteral("Edit"));
        t.proc.Redo(true);
        EXPECT_EQ(Describe(t.view), after);
      }
      // The snapshots' files go with their store.
      EXPECT_EQ(UndoFilesInTemp(), filesBefore);
    }
  }
}

TEST(ViewLayerUndo, LayerRecordsGoBackToTheSameLayersAndLeaveNewOnesAndPixels) {
  for (const TIEUndoSource source : {ieuLayer, ieuFullLayer}) {
    SCOPED_TRACE(source == ieuLayer ? "records only" : "with the current layer's pixels");
    LayeredView t(ieMemory);
    const std::string before = Describe(t.view);
    ASSERT_TRUE(t.proc.SaveUndo(QStringLiteral("Update Layer Properties"), source, true, 0));
    // The current layer's pixels change, another layer moves, and a layer
    // comes since.
    auto* current = static_cast<TIEImageLayer*>(t.view.GetLayer(1));
    current->Bitmap()->FillRect(0, 0, 5, 5, double(clBlack));
    const std::string painted = Describe(t.view);
    TIELayer* moved = t.view.GetLayer(3);
    moved->SetPosX(1);
    moved->SetOpacity(0.3);
    t.view.LayersAdd(ielkLine, 2, 2, 10, 10);
    t.view.SetLayersCurrent(1);
    t.proc.Undo(false);
    ASSERT_EQ(t.view.LayersCount(), 5) << "the layer made since was lost";
    EXPECT_EQ(t.view.GetLayer(4)->Kind(), ielkLine);
    t.view.LayersRemove(4);
    EXPECT_EQ(moved->PosX(), 12);
    EXPECT_DOUBLE_EQ(moved->Opacity(), 1.0);
    // Only the snapshot with pixels takes the painting back.
    const std::string expected = source == ieuFullLayer ? before : painted;
    EXPECT_EQ(Describe(t.view), expected);
  }
}

TEST(ViewLayerUndo, ImageUndoBesideLayersRestoresTheBackgroundAndKeepsTheLayers) {
  LayeredView t(ieMemory);
  t.view.SetLayersCurrent(0);
  const std::string before = Describe(t.view);
  t.proc.Negative();
  ASSERT_EQ(t.proc.UndoCount(), 1);
  EXPECT_NE(Describe(t.view), before);
  t.proc.Undo(true);
  EXPECT_EQ(Describe(t.view), before);
}

TEST(ViewLayerUndo, AViewWithoutLayersSideOrAnUndoLimitOfNothingKeepsNoLayerSnapshot) {
  TVazuzAdProc alone(true);
  alone.SetUndoLimit(3);
  alone.IEBitmap()->Assign(LayerTestPicture(8, 8, 1).get());
  EXPECT_FALSE(alone.SaveUndo(QStringLiteral("x"), ieuObjectsAndLayers, true, 0));
  EXPECT_FALSE(alone.SaveUndo(QStringLiteral("x"), ieuLayer, true, 0));
  LayeredView t(ieMemory);
  t.proc.SetUndoLimit(0);
  EXPECT_FALSE(t.proc.SaveUndo(QStringLiteral("x"), ieuObjectsAndLayers, true, 0));
  EXPECT_EQ(t.proc.UndoCount(), 0);
}

TEST(ViewLayerUndo, ADamagedSnapshotIsRefusedWithAMessageAndTheLayersStay) {
  LayeredView t(ieMemory);
  const std::string before = Describe(t.view);
  TMemoryStream records;
  ASSERT_TRUE(t.view.SaveLayerRecords(&records, false));
  TMemoryStream document;
  ASSERT_TRUE(t.view.SaveLayersDocument(&document));
  struct Case {
    const char* Name;
    TMemoryStream* Source;
    int64_t Keep;  // bytes kept of the snapshot
    bool Records;
    const char* Message;
  };
  const Case cases[] = {
      {"records cut inside the first head", &records, 10, true, "Layer stream is truncated"},
      {"records cut inside the first record", &records, 40, true, "The layer undo record is damaged"},
      {"a document without its head", &document, 12, false, "The layer undo record is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream cut;
    cut.WriteBuffer(c.Source->Memory(), c.Keep);
    cut.SetPosition(0);
    try {
      if (c.Records)
        t.view.RestoreLayerRecords(&cut);
      else
        t.view.RestoreLayersDocument(&cut, 1);
      ADD_FAILURE() << "no error";
    } catch (const EIEException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    EXPECT_EQ(Describe(t.view), before);
  }
}

TEST(ViewLayerUndo, ATemporaryFolderThatTakesNoFileKeepsTheSnapshotInMemory) {
  const String saved = IEGetGlobalSettings()->TempPath();
  IEGetGlobalSettings()->SetTempPath(QStringLiteral("/nonexistent/no such folder/"));
  {
    LayeredView t(ieFile);
    const std::string before = Describe(t.view);
    EXPECT_TRUE(t.proc.SaveUndo(QStringLiteral("Merge All"), ieuObjectsAndLayers, true, 0));
    t.view.LayersMergeAll(true);
    t.proc.Undo(true);
    EXPECT_EQ(Describe(t.view), before);
  }
  IEGetGlobalSettings()->SetTempPath(saved);
}
