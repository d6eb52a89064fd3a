#include "imaging/metadata/codec_stream_provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A stream whose every operation fails, as a broken file or device would.
class TFailingStream : public TStream {
 public:
  int64_t Read(void*, int64_t) override { throw EReadError(QStringLiteral("Stream read error")); }
  int64_t Write(const void*, int64_t) override { throw EWriteError(QStringLiteral("Stream write error")); }
  int64_t Seek(int64_t, TSeekOrigin) override { throw EStreamError(QStringLiteral("Stream seek error")); }
};

class CodecStreamProvider : public testing::Test {
 protected:
  void SetUp() override {
    const uint8_t bytes[] = {10, 20, 30, 40, 250};
    fStream.WriteBuffer(bytes, sizeof bytes);
    fStream.SetPosition(0);
  }
  TMemoryStream fStream;
  std::shared_ptr<TRUDeduviCustomStreamProvider> fProvider = std::make_shared<TIEVCLStreamProvider>(&fStream);
};

TEST_F(CodecStreamProvider, SizeSeekTell) {
  int64_t v = -1;
  EXPECT_EQ(fProvider->size(v), 0);
  EXPECT_EQ(v, 5);
  const struct {
    int64_t offset;
    int32_t origin;
    int64_t position;
  } cases[] = {{3, 0, 3}, {1, 1, 4}, {-2, 2, 3}, {-1, 1, 2}, {0, 2, 5}, {1, 3, 5}, {0, -1, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(fProvider->seek(c.offset, c.origin), 0) << c.origin;
    EXPECT_EQ(fProvider->tell(v), 0);
    EXPECT_EQ(v, c.position) << c.offset << " " << c.origin;
  }
}

TEST_F(CodecStreamProvider, ReadGetcAndEof) {
  uint8_t buffer[8] = {};
  int64_t n = -1;
  int32_t flag = 1;
  EXPECT_EQ(fProvider->silent_read(buffer, 3, n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(buffer[2], 30);
  EXPECT_EQ(fProvider->eof(flag), 0);
  EXPECT_EQ(flag, 0);

  int32_t c = 0;
  EXPECT_EQ(fProvider->silent_getc(c), 0);
  EXPECT_EQ(c, 40);
  EXPECT_EQ(fProvider->silent_getc(c), 0);
  EXPECT_EQ(c, 250);  // bytes come back unsigned
  EXPECT_EQ(fProvider->eof(flag), 0);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(fProvider->silent_getc(c), 0);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(fProvider->silent_read(buffer, 8, n), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(CodecStreamProvider, WriteExtendsTheStream) {
  const uint8_t more[] = {1, 2, 3};
  int64_t n = -1;
  fProvider->seek(0, 2);
  EXPECT_EQ(fProvider->silent_write(more, 3, n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(fStream.Size(), 8);
  EXPECT_EQ(fStream.Bytes().back(), 3);
}

TEST(CodecStreamProviderErrors, ReadWriteErrorsStayInsideSizeSeekTellReportThem) {
  TFailingStream failing;
  TIEVCLStreamProvider provider(&failing);
  uint8_t buffer[4];
  int64_t n = 99;
  int32_t c = 99;
  EXPECT_EQ(provider.silent_read(buffer, 4, n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(provider.silent_write(buffer, 4, n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(provider.silent_getc(c), 0);
  EXPECT_EQ(c, -1);
  EXPECT_NE(provider.size(n), 0);
  EXPECT_NE(provider.seek(0, 0), 0);
  EXPECT_NE(provider.tell(n), 0);
  EXPECT_NE(provider.eof(c), 0);
  // An unknown origin does nothing, so nothing can fail.
  EXPECT_EQ(provider.seek(0, 3), 0);
}

TEST(CodecStreamProviderErrors, SeekBeforeTheStartIsAnError) {
  TMemoryStream stream;
  TIEVCLStreamProvider provider(&stream);
  EXPECT_NE(provider.seek(-1, 0), 0);
}

}  // namespace
