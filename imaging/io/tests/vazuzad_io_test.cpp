// The I/O component's frame: binding, the parameter record in use, the
// background colour, the bitmap checks and the work bracket.
#include "imaging/io/vazuzad_io.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_support.h"
#include "imaging/metadata/io_params.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

namespace {

using iotest::TRecordingView;

std::string MessageOf(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const EIEException& e) {
    return e.what();
  }
  return {};
}

TEST(VazuzAdIOBinding, NewComponentOwnsAnEmptyBitmapAndItsOwnRecord) {
  TVazuzAdIO io;
  ASSERT_NE(io.IEBitmap(), nullptr);
  EXPECT_TRUE(io.IEBitmap()->IsEmpty());
  TIOParams* own = io.Params();
  ASSERT_NE(own, nullptr);
  // A record of the bitmap's own takes over as soon as it exists.
  io.IEBitmap()->SetParamsEnabled(true);
  EXPECT_EQ(io.Params(), io.IEBitmap()->Params());
  EXPECT_NE(io.Params(), own);
  io.IEBitmap()->SetParamsEnabled(false);
  EXPECT_EQ(io.Params(), own);
}

TEST(VazuzAdIOBinding, VersionIsFixed) {
  TVazuzAdIO io;
  io.SetVazuzAdVersion(QStringLiteral("1.0"));
  EXPECT_EQ(io.VazuzAdVersion(), QStringLiteral("14.2.7"));
}

TEST(VazuzAdIOBinding, ExternalBitmapIsUsedNotOwned) {
  auto external = std::make_unique<TIEBitmap>(4, 3, ie24RGB, 0.0);
  {
    auto io = TVazuzAdIO::CreateFromBitmap(external.get());
    EXPECT_EQ(io->IEBitmap(), external.get());
  }
  // Still alive after the component went away.
  EXPECT_EQ(external->Width(), 4);
}

TEST(VazuzAdIOBinding, PlatformBitmapIsWrappedWithoutCopy) {
  TBitmap platform(6, 4);
  platform.SetPixelFormat(pfDevice);
  auto io = TVazuzAdIO::CreateFromBitmap(&platform);
  EXPECT_EQ(platform.PixelFormat(), pf24bit);  // device-dependent becomes 24 bits
  EXPECT_EQ(io->AttachedBitmap(), &platform);
  EXPECT_EQ(io->Bitmap(), &platform);
  ASSERT_NE(io->IEBitmap(), nullptr);
  EXPECT_EQ(io->IEBitmap()->Location(), ieTBitmap);
  EXPECT_EQ(io->IEBitmap()->Width(), 6);
  platform.SetModified(false);
  io->Update();  // without a view the platform bitmap is marked changed
  EXPECT_TRUE(platform.Modified());
}

TEST(VazuzAdIOBinding, ViewLendsItsBitmapAndIsFollowed) {
  TIEBitmap first(2, 2, ie24RGB, 0.0), second(5, 5, ie24RGB, 0.0);
  TRecordingView view(&first);
  TVazuzAdIO io;
  io.SetAttachedVazuzAd(&view);
  EXPECT_EQ(io.IEBitmap(), &first);
  ASSERT_EQ(view.Handlers.size(), 1u);
  // Nil bitmaps while a view is bound leave the view bound and followed.
  io.SetAttachedIEBitmap(nullptr);
  io.SetAttachedBitmap(nullptr);
  EXPECT_EQ(io.AttachedVazuzAd(), &view);
  view.SetBitmap(&second);
  io.ViewBitmapChanged(&view, 0);
  EXPECT_EQ(io.IEBitmap(), &second);
  // The view goes away: the component keeps nothing of it.
  io.ViewBitmapChanged(&view, 1);
  EXPECT_EQ(io.AttachedVazuzAd(), nullptr);
  EXPECT_NE(io.IEBitmap(), &second);
  ASSERT_NE(io.IEBitmap(), nullptr);
}

TEST(VazuzAdIOBinding, RefusedViews) {
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0);
  TVazuzAdIO io;
  TIEBitmap* own = io.IEBitmap();
  TRecordingView multi(&bitmap);
  multi.MultiImage = true;
  io.SetAttachedVazuzAd(&multi);
  EXPECT_EQ(io.AttachedVazuzAd(), nullptr);
  EXPECT_EQ(io.IEBitmap(), own);
  TRecordingView empty(nullptr);
  EXPECT_EQ(MessageOf([&] { io.SetAttachedVazuzAd(&empty); }), "IEBitmap invalid!");
  EXPECT_EQ(io.AttachedVazuzAd(), nullptr);
  EXPECT_EQ(io.IEBitmap(), own);
}

TEST(VazuzAdIOBinding, UnbindingTheViewBindsAnOwnBitmap) {
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0);
  TRecordingView view(&bitmap);
  TVazuzAdIO io;
  io.SetAttachedVazuzAd(&view);
  io.SetAttachedVazuzAd(nullptr);
  EXPECT_TRUE(view.Handlers.empty());
  ASSERT_NE(io.IEBitmap(), nullptr);
  EXPECT_NE(io.IEBitmap(), &bitmap);
}

TEST(VazuzAdIOProperties, BackgroundFollowsTheView) {
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0);
  TRecordingView view(&bitmap);
  TVazuzAdIO io;
  io.SetBackground(0x00FF00);
  EXPECT_EQ(io.Background(), 0x00FF00);
  io.SetAttachedVazuzAd(&view);
  EXPECT_EQ(io.Background(), 0x123456);
  io.SetBackground(0x0000FF);  // ChangeBackground off: ignored
  EXPECT_EQ(view.Background(), 0x123456);
  io.SetChangeBackground(true);
  io.SetBackground(0x0000FF);
  EXPECT_EQ(io.Background(), 0x0000FF);
}

TEST(VazuzAdIOProperties, DitherMethodReachesTheBitmap) {
  TVazuzAdIO io;
  io.SetDefaultDitherMethod(ieOrdered);
  EXPECT_EQ(io.IEBitmap()->DefaultDitherMethod(), ieOrdered);
}

TEST(VazuzAdIOChecks, CheckBitmapRaisesItsFixedTexts) {
  TVazuzAdIO io;
  EXPECT_EQ(MessageOf([&] { io.CheckBitmap(true); }), "Bitmap is not valid");  // empty
  EXPECT_EQ(MessageOf([&] { io.CheckBitmap(false); }), "");
  io.SetIEBitmap(nullptr);
  EXPECT_EQ(MessageOf([&] { io.CheckBitmap(false); }), "Bitmap is not valid");
}

TEST(VazuzAdIOChecks, ViewWithoutLayerBitmapSelectsLayerZeroFirst) {
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0), layer0(3, 3, ie24RGB, 0.0);
  TRecordingView view(&bitmap);
  TVazuzAdIO io;
  io.SetAttachedVazuzAd(&view);
  view.SetBitmap(nullptr);
  EXPECT_EQ(MessageOf([&] { io.CheckBitmap(false); }), "Active layer does not contain a bitmap");
  view.FirstLayerBitmap = &layer0;
  EXPECT_EQ(MessageOf([&] { io.CheckBitmap(false); }), "");
  EXPECT_EQ(view.FirstLayerSelections, 2);
}

TEST(VazuzAdIOChecks, PrepareBitmapConvertsToAnAllowedFormat) {
  TIEBitmap bitmap(4, 4, ie8g, 10.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  EXPECT_TRUE(io->PrepareBitmap(false, {}, false));
  EXPECT_EQ(bitmap.PixelFormat(), ie8g);
  EXPECT_TRUE(io->PrepareBitmap(false, {ie24RGB}, false));
  EXPECT_EQ(bitmap.PixelFormat(), ie24RGB);
  io->SetIEBitmap(nullptr);
  EXPECT_THROW(io->PrepareBitmap(false, {}, false), EIEException);
}

// ---- Work bracket ----

struct TStartCase {
  TIEIOWorkType Work;
  TIETask Task;
};

class VazuzAdIOStartWork : public ::testing::TestWithParam<TStartCase> {};

TEST_P(VazuzAdIOStartWork, MapsTheWorkToItsTask) {
  TVazuzAdIO io;
  io.DoStartWork(GetParam().Work);
  EXPECT_EQ(io.ProgressTask(), GetParam().Task);
  io.DoFinishWork(TIEIOWorkType(GetParam().Work + 1));
  EXPECT_EQ(io.ProgressTask(), ietUnknown);
}

INSTANTIATE_TEST_SUITE_P(Cases, VazuzAdIOStartWork,
                         ::testing::Values(TStartCase{ieftBeforeLoad, ietLoading}, TStartCase{ieftBeforeSave, ietSaving},
                                           TStartCase{ieftBeforeAcquire, ietAcquisition},
                                           TStartCase{ieftBeforeOther, ietOtherIO}));

TEST(VazuzAdIOWork, AnEndOfWorkCodeCannotStartWork) {
  TVazuzAdIO io;
  for (TIEIOWorkType w : {ieftAfterLoad, ieftAfterSave, ieftAfterAcquire, ieftAfterOther, ieftAborted})
    EXPECT_EQ(MessageOf([&] { io.DoStartWork(w); }), "Unexpected Error (#11021)");
}

TEST(VazuzAdIOWork, FinishReportsOneHundredAndFinishWorkEvenAfterAnAbort) {
  TVazuzAdIO io;
  std::vector<int32_t> progress;
  int finished = 0;
  io.OnProgress = [&](TObject* Sender, int32_t per) {
    EXPECT_EQ(Sender, &io);
    progress.push_back(per);
  };
  io.OnFinishWork = [&](TObject*) { ++finished; };
  io.SetAborting(true);
  io.DoFinishWork(ieftAborted);
  EXPECT_EQ(progress, std::vector<int32_t>{100});
  EXPECT_EQ(finished, 1);
}

TEST(VazuzAdIOWork, AViewInAWindowHearsTheWork) {
  TIEBitmap bitmap(2, 2, ie24RGB, 0.0);
  TRecordingView view(&bitmap);
  TVazuzAdIO io;
  io.SetAttachedVazuzAd(&view);
  io.DoStartWork(ieftBeforeSave);
  io.DoFinishWork(ieftAfterSave);
  EXPECT_TRUE(view.Notifications.empty());  // no window yet
  view.ParentWindow = true;
  io.DoStartWork(ieftBeforeLoad);
  io.Update();
  io.DoFinishWork(ieftAfterLoad);
  EXPECT_EQ(view.Notifications, (std::vector<TIEIOWorkType>{ieftBeforeLoad, ieftAfterLoad}));
  EXPECT_EQ(view.Updates, 1);
  ASSERT_FALSE(view.Tasks.empty());
  EXPECT_EQ(view.Tasks.back(), ietUnknown);
  EXPECT_TRUE(view.Posted().empty());  // only background threads post
}

TEST(VazuzAdIOParams, NoBufferMeansNoParameters) {
  TVazuzAdIO io;
  EXPECT_FALSE(io.ParamsFromBuffer(nullptr, 10, 0));
  EXPECT_TRUE(io.Aborting());
  io.SetAborting(false);
  const uint8_t byte = 0;
  EXPECT_FALSE(io.ParamsFromBuffer(&byte, 0, 0));
  EXPECT_TRUE(io.Aborting());
}

TEST(VazuzAdIOParams, AssignParamsCopiesTheRecordInUse) {
  TVazuzAdIO a, b;
  a.Params()->JPEG_Quality = 42;
  b.AssignParams(&a);
  EXPECT_EQ(b.Params()->JPEG_Quality, 42);
  TIOParams p;
  p.JPEG_Quality = 17;
  b.AssignParams(&p);
  EXPECT_EQ(b.Params()->JPEG_Quality, 17);
  TObject other;
  b.AssignParams(&other);
  EXPECT_EQ(b.Params()->JPEG_Quality, 17);
}

TEST(VazuzAdIOParams, RecordReadsParametersThroughAComponent) {
  TIEBitmap bitmap(7, 5, ie24RGB, 0.0);
  auto io = TVazuzAdIO::CreateFromBitmap(&bitmap);
  TMemoryStream jpeg;
  io->SaveToStreamJpeg(&jpeg);
  ASSERT_FALSE(io->Aborting());

  TIOParams params;
  EXPECT_TRUE(params.Read(jpeg.Memory(), int32_t(jpeg.Size())));
  EXPECT_EQ(params.FileType, ioJPEG);
  EXPECT_EQ(params.Width(), 7);
  EXPECT_EQ(params.Height(), 5);
  jpeg.SetPosition(0);
  TIOParams fromStream;
  EXPECT_TRUE(fromStream.Read(&jpeg, ioJPEG));
  EXPECT_EQ(fromStream.Width(), 7);
  const uint8_t junk[16] = {1, 2, 3};
  TIOParams none;
  EXPECT_FALSE(none.Read(junk, 16));
  EXPECT_EQ(none.FileType, 0);
}

TEST(VazuzAdIOParams, RecordIsOwnedByTheComponent) {
  TVazuzAdIO io;
  EXPECT_EQ(io.Params()->VazuzAdIO(), &io);
}

}  // namespace
