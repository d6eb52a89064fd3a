#include "search/core/content_search.h"

#include "platform/rtl/exceptions.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t kBlockBytes = 61440;

// Finds Phrase (already folded) in the units a source hands out block by
// block. Source(std::vector<Unit>& Out) appends the next block and answers
// false at the end. A candidate that needs the unit after it waits for the
// next block, so a match across a block edge is found like any other.
template <class Unit, class Source>
bool FindUnits(Source&& Next, const std::vector<Unit>& Phrase, const Unit* Fold, const bool* Delimiter,
               bool WholeWord) {
  const size_t n = Phrase.size();
  if (n == 0) return true;
  // Bytes skip ahead as far as the window's last byte allows (Horspool):
  // no match can start in between, whatever the last attempt found.
  std::vector<uint32_t> shift;
  if constexpr (sizeof(Unit) == 1) {
    shift.assign(256, uint32_t(n));
    for (size_t k = 0; k + 1 < n; ++k)
      for (int u = 0; u < 256; ++u)
        if (Fold[u] == Phrase[k]) shift[size_t(u)] = uint32_t(n - 1 - k);
  }
  const auto step = [&](const std::vector<Unit>& B, size_t At) -> size_t {
    if constexpr (sizeof(Unit) == 1) return shift[size_t(B[At + n - 1])];
    return 1;
  };
  std::vector<Unit> buf;
  bool havePrev = false;  // buf[0] has a unit before it
  Unit prev{};
  bool atEnd = false;
  while (!atEnd) {
    atEnd = !Next(buf);
    size_t i = 0;
    size_t keepFrom = 0;
    for (; i + n <= buf.size(); i += step(buf, i)) {
      size_t k = 0;
      while (k < n && Fold[buf[i + k]] == Phrase[k]) ++k;
      if (k < n) continue;
      if (!WholeWord) return true;
      const bool beforeOk = i > 0 ? Delimiter[buf[i - 1]] : (!havePrev || Delimiter[prev]);
      if (!beforeOk) continue;
      if (i + n < buf.size()) {
        if (Delimiter[buf[i + n]]) return true;
        continue;
      }
      if (atEnd) return true;  // the end of the file ends a word
      break;                   // the unit after it is in the next block
    }
    if (atEnd) return false;
    keepFrom = i;
    if (keepFrom > 0) {
      prev = buf[keepFrom - 1];
      havePrev = true;
      buf.erase(buf.begin(), buf.begin() + std::ptrdiff_t(keepFrom));
    }
  }
  return false;
}

// A read-only stream over a descriptor that never reads past the size the
// file had when it was opened, so a file that keeps growing cannot keep the
// search going.
class TBoundedFileStream : public TStream {
 public:
  TBoundedFileStream(int Fd, int64_t Size, const String& FileName) : fFd(Fd), fSize(Size), fFileName(FileName) {}
  ~TBoundedFileStream() override { ::close(fFd); }
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t want = std::min(Count, fSize - fPos);
    if (want <= 0) return 0;
    for (;;) {
      const ssize_t got = ::pread(fFd, Buffer, size_t(want), fPos);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0)
        throw EReadError(QStringLiteral("Cannot read \"%1\": %2").arg(fFileName, String::fromLocal8Bit(std::strerror(errno))));
      fPos += got;
      return got;
    }
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? fPos : fSize;
    const int64_t target = base + Offset;
    if (target < 0) throw EStreamError(QStringLiteral("Seek before the start of \"%1\"").arg(fFileName));
    fPos = target;
    return fPos;
  }
  int64_t Size() override { return fSize; }

 private:
  int fFd;
  int64_t fSize;
  int64_t fPos = 0;
  String fFileName;
};

std::vector<char16_t> FoldWide(const String& Phrase, const char16_t* Fold) {
  std::vector<char16_t> out;
  out.reserve(size_t(Phrase.size()));
  for (QChar c : Phrase) out.push_back(Fold[c.unicode()]);
  return out;
}

}  // namespace

bool ScanAnsiStream(TStream& Stream, const AnsiString& Phrase, TContentSearchOptions Options) {
  const uint8_t* fold = (Options & csoCaseSensitive) ? AnsiIdentityTable() : AnsiLowerCaseTable();
  std::vector<uint8_t> phrase;
  for (char c : Phrase) phrase.push_back(fold[uint8_t(c)]);
  std::vector<uint8_t> block(kBlockBytes);
  auto next = [&](std::vector<uint8_t>& out) {
    const int64_t got = Stream.Read(block.data(), kBlockBytes);
    out.insert(out.end(), block.begin(), block.begin() + got);
    return got > 0;
  };
  return FindUnits<uint8_t>(next, phrase, fold, AnsiDelimiterTable(), (Options & csoWholeWord) != 0);
}

bool ScanWideStream(TStream& Stream, const String& Phrase, TContentSearchOptions Options, bool BigEndian) {
  const char16_t* fold = (Options & csoCaseSensitive) ? WideIdentityTable() : WideLowerCaseTable();
  const std::vector<char16_t> phrase = FoldWide(Phrase, fold);
  std::vector<uint8_t> block(kBlockBytes + 1);
  size_t pending = 0;  // an odd byte carried into the next block
  auto next = [&](std::vector<char16_t>& out) {
    const int64_t got = Stream.Read(block.data() + pending, kBlockBytes);
    const size_t have = pending + size_t(got);
    const size_t units = have / 2;
    for (size_t u = 0; u < units; ++u) {
      const uint8_t a = block[2 * u], b = block[2 * u + 1];
      out.push_back(BigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
    }
    pending = have % 2;
    if (pending) block[0] = block[have - 1];
    return got > 0;  // a final odd byte is ignored
  };
  return FindUnits<char16_t>(next, phrase, fold, WideDelimiterTable(), (Options & csoWholeWord) != 0);
}

bool ScanUtf8Stream(TStream& Stream, const AnsiString& Phrase, TContentSearchOptions Options) {
  // The text is decoded to UTF-16 as it is read, so letters fold as whole
  // characters and a match can only start where a character starts.
  const char16_t* fold = (Options & csoCaseSensitive) ? WideIdentityTable() : WideLowerCaseTable();
  const std::vector<char16_t> phrase =
      FoldWide(String::fromUtf8(Phrase.data(), qsizetype(Phrase.size())), fold);
  // Each block is decoded up to its last whole character, and the bytes of
  // one cut by the block's end go before the next block: a decoder carrying
  // a cut character over gives one replacement too few where the cut bytes
  // turn out to be damaged, so what is found would hang on where blocks end.
  std::vector<char> block(kBlockBytes + 3);
  size_t carried = 0;
  auto next = [&](std::vector<char16_t>& out) {
    const int64_t got = Stream.Read(block.data() + carried, kBlockBytes);
    const size_t have = carried + size_t(got);
    size_t whole = have;
    if (got > 0) {
      // The last lead byte among the final three, when its character needs
      // more bytes than are left.
      for (size_t back = 1; back <= 3 && back <= have; ++back) {
        const uint8_t b = uint8_t(block[have - back]);
        if ((b & 0xC0) == 0x80) continue;
        const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (need > back) whole = have - back;
        break;
      }
    }
    // A mark at a block's start is text like any other, not one to skip;
    // what is cut at the end of the text is damaged and replaced.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const String text = decoder.decode(QByteArrayView(block.data(), qsizetype(whole)));
    for (QChar c : text) out.push_back(c.unicode());
    carried = have - whole;
    std::memmove(block.data(), block.data() + whole, carried);
    return got > 0;
  };
  return FindUnits<char16_t>(next, phrase, fold, WideDelimiterTable(), (Options & csoWholeWord) != 0);
}

bool FileContainsPhrase(const String& FileName, const TStringVariants& Variants, TContentSearchOptions Options) {
  // Opening a device can act on it (a tape rewinds), so only what is a
  // regular file is opened; O_NONBLOCK keeps a FIFO put in its place since
  // from waiting for a writer, and the check after opening catches it.
  const QByteArray path = QFile::encodeName(FileName);
  struct stat before {};
  if (::stat(path.constData(), &before) == 0 && !S_ISREG(before.st_mode)) return false;
  const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    throw EFOpenError(QStringLiteral("Cannot open \"%1\": %2").arg(FileName, String::fromLocal8Bit(std::strerror(errno))));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  TBoundedFileStream stream(fd, int64_t(st.st_size), FileName);
  uint8_t mark[3] = {0, 0, 0};
  int64_t got = stream.Read(mark, 2);
  if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) return ScanWideStream(stream, Variants.Unicode, Options, false);
  if (got == 2 && mark[0] == 0xFE && mark[1] == 0xFF) return ScanWideStream(stream, Variants.Unicode, Options, true);
  if (got == 2 && mark[0] == 0xEF && mark[1] == 0xBB) {
    got += stream.Read(mark + 2, 1);
    if (got == 3 && mark[2] == 0xBF) return ScanUtf8Stream(stream, Variants.Utf8, Options);
  }
  stream.Seek(-got, soCurrent);
  return ScanAnsiStream(stream, Variants.Ansi, Options);
}
