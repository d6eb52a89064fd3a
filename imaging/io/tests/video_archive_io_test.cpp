// The component's video and archive members work through the interface the
// start-up installs; with none installed each member that needs it says so
// and the component keeps no half-open file.
#include "imaging/io/video_archive_io.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/mio/video_archive_service.h"
#include "platform/rtl/streams.h"

namespace {

class WithoutVideoArchiveIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    IESetVideoArchiveIO(nullptr);
  }
  void TearDown() override { IESetVideoArchiveIO(&IEMIOVideoArchiveIO()); }

  QTemporaryDir fDir;
};

TEST_F(WithoutVideoArchiveIOTest, MembersThatNeedItRaiseItsMessage) {
  const String movie = fDir.filePath(QStringLiteral("movie.avi"));
  const String archive = fDir.filePath(QStringLiteral("photos.zip"));
  const String folder = fDir.path();
  const struct {
    const char* Name;
    std::function<void(TVazuzAdIO&)> Run;
  } cases[] = {
      {"open a video file", [&](TVazuzAdIO& io) { io.OpenMediaFile(movie); }},
      {"open an AVI file", [&](TVazuzAdIO& io) { io.OpenAVIFile(movie); }},
      {"create an AVI file", [&](TVazuzAdIO& io) { io.CreateAVIFile(movie, 10, AnsiString()); }},
      {"extract from a file", [&](TVazuzAdIO& io) { io.ExtractFromFileZIP(archive, -1, folder, false, AnsiString()); }},
      {"extract from a stream",
       [&](TVazuzAdIO& io) {
         TMemoryStream s;
         io.ExtractFromStreamZIP(&s, 0, folder, false, AnsiString());
       }},
  };
  for (const auto& c : cases) {
    TVazuzAdIO io;
    io.IEBitmap()->Allocate(4, 4, ie24RGB);
    try {
      c.Run(io);
      ADD_FAILURE() << c.Name << ": no exception";
    } catch (const EIEException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Video and archive input and output is not available")) << c.Name;
    }
    EXPECT_FALSE(io.IsOpenMediaFile()) << c.Name;
    EXPECT_FALSE(io.IsOpenAVI()) << c.Name;
  }
}

TEST_F(WithoutVideoArchiveIOTest, MembersWithoutAnOpenFileNeedNothing) {
  TVazuzAdIO io;
  io.IEBitmap()->Allocate(4, 4, ie24RGB);
  EXPECT_FALSE(io.LoadFromMediaFile(0));
  EXPECT_FALSE(io.LoadFromAVI(0));
  io.SaveToAVI();
  io.CloseAVIFile();
  io.CloseMediaFile();
  EXPECT_FALSE(io.Aborting());
}

}  // namespace
