// The container reads and writes files through the front ends the start-up
// installs; with none installed each call says so and the image stays as it
// was.
#include "imaging/container/file_io_services.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/io_multi_params.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/io/image_file_io_service.h"
#include "imaging/io/io_params_read.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/params_reader.h"
#include "imaging/mio/mio_container_services.h"
#include "platform/rtl/streams.h"

namespace {

// Takes both front ends away for one test and puts them back after.
class WithoutFileFrontEndsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fDir.isValid());
    fFile = fDir.filePath(QStringLiteral("picture.bmp"));
    // A real file, so that only the missing front end can fail the calls.
    TIEBitmap picture(4, 3, ie24RGB);
    picture.Fill(double(clBlue));
    ASSERT_TRUE(picture.Write(fFile));
    IESetImageFileIO(nullptr);
    IESetMultiFrameFileIO(nullptr);
    IESetParamsReader(nullptr);
  }
  void TearDown() override {
    IESetImageFileIO(&IEFrontEndImageFileIO());
    IESetMultiFrameFileIO(&IEMIOMultiFrameFileIO());
    IESetParamsReader(&IEFrontEndParamsReader());
  }

  QTemporaryDir fDir;
  String fFile;
};

void ExpectRaises(const std::function<void()>& Run, const char* Message) {
  try {
    Run();
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QString::fromLatin1(Message));
  }
}

TEST_F(WithoutFileFrontEndsTest, ImageReadsAndWritesRaiseAndLeaveTheImage) {
  const String file = fFile;
  const String copy = fDir.filePath(QStringLiteral("copy.bmp"));
  const struct {
    const char* name;
    std::function<void(TIEBitmap&)> run;
  } cases[] = {
      {"read file", [&](TIEBitmap& b) { b.Read(file); }},
      {"read stream",
       [&](TIEBitmap& b) {
         TFileStream s(file, fmOpenRead);
         b.Read(&s);
       }},
      {"read buffer",
       [&](TIEBitmap& b) {
         const char bytes[] = "BM";
         b.Read(bytes, 2);
       }},
      {"write file", [&](TIEBitmap& b) { b.Write(copy); }},
      {"write stream",
       [&](TIEBitmap& b) {
         TMemoryStream s;
         b.Write(&s, 1);
       }},
      {"base64 out", [&](TIEBitmap& b) { b.AsBase64(); }},
      {"base64 in", [&](TIEBitmap& b) { b.SetAsBase64("Qk0="); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap b(8, 6, ie24RGB);
    b.Fill(double(clRed));
    ExpectRaises([&] { c.run(b); }, "Image file input and output is not available");
    EXPECT_EQ(b.Width(), 8);
    EXPECT_EQ(b.Height(), 6);
    EXPECT_TRUE(b.Filename().isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST_F(WithoutFileFrontEndsTest, MultiFrameCallsRaise) {
  const String file = fFile;
  TIEMultiBitmap mb;
  ExpectRaises([&] { mb.Read(file); }, "Multi-frame file input and output is not available");
  EXPECT_EQ(mb.Count(), 0);
  TIOMultiParams params;
  ExpectRaises([&] { params.Read(file, 0); }, "Multi-frame file input and output is not available");
}

TEST_F(WithoutFileFrontEndsTest, ParameterReadsRaise) {
  const String file = fFile;
  const struct {
    const char* name;
    std::function<void(TIOParams&)> run;
  } cases[] = {
      {"file by type", [&](TIOParams& p) { p.Read(file, TIOFileType(0)); }},
      {"file by extension", [&](TIOParams& p) { p.Read(file, true); }},
      {"stream",
       [&](TIOParams& p) {
         TFileStream s(file, fmOpenRead);
         p.Read(&s);
       }},
      {"buffer", [&](TIOParams& p) { p.Read("BM", 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIOParams params(nullptr);
    ExpectRaises([&] { c.run(params); }, "Image file input and output is not available");
    EXPECT_EQ(params.Width(), 0);
  }
}

TEST_F(WithoutFileFrontEndsTest, FrameLoadReportsInsteadOfRaising) {
  TIEMultiBitmap mb;
  mb.AppendImage(8, 6, ie24RGB);
  EXPECT_FALSE(mb.LoadFrame(0, nullptr, fFile, 0, 0));
  EXPECT_EQ(mb.LastError(), QStringLiteral("Image file input and output is not available"));
}

}  // namespace
