// How the GIF and icon writers end: a caller who stops them through the
// progress event gets a stopped write without a reason (no error to show),
// and a destination that takes too few bytes fails them with a reason.
#include "imaging/codecs/gif_writer.h"
#include "imaging/codecs/ico_writer.h"
#include "imaging/codecs/tests/codec_test_support.h"
#include "testsupport/limited_stream.h"

namespace {

using namespace codectest;

struct TWriterCase {
  const char* Name;
  TWriter Write;
  const char* ShortWriteReason;
};

const TWriterCase kWriters[] = {
    {"gif", [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) { SaveGIFStream(S, B, P, R); },
     "Could not write the whole GIF file"},
    {"ico of two sizes",
     [](TStream* S, TIEBitmap* B, TIOParams* P, TProgressRec& R) {
       SaveICOStream(S, B, P, R, {TIOICOSize{16, 16}, TIOICOSize{32, 32}}, {24, 8});
     },
     "Could not write the whole icon file"},
};

void Picture(TIEBitmap& B) {
  B.Allocate(32, 32, ie24RGB);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) B.SetPixels(x, y, TRGB{uint8_t(x * 8), uint8_t(y * 8), 90});
}

TEST(WriterFailures, StopByTheCallerHasNoReason) {
  for (const TWriterCase& c : kWriters) {
    SCOPED_TRACE(c.Name);
    TIEBitmap bitmap;
    Picture(bitmap);
    TIOParams params;
    TMemoryStream s;
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    progress.OnProgress = [&](TObject*, int32_t) { aborting = true; };
    ProgressTakeFailure();
    c.Write(&s, &bitmap, &params, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(ProgressTakeFailure(), "");
  }
}

TEST(WriterFailures, ShortWriteHasItsReason) {
  for (const TWriterCase& c : kWriters) {
    SCOPED_TRACE(c.Name);
    TIEBitmap bitmap;
    Picture(bitmap);
    TIOParams params;
    TLimitedStream s(20);
    bool aborting = false;
    TProgressRec progress = ProgressInitAbortOnly(aborting, true);
    ProgressTakeFailure();
    c.Write(&s, &bitmap, &params, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(ProgressTakeFailure(), c.ShortWriteReason);
  }
}

}  // namespace
