#include "imaging/codecs/isolated_run.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

TIESharedBlock::TIESharedBlock(size_t Size) : fSize(std::max<size_t>(Size, 1)) {
  void* p = mmap(nullptr, fSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  fData = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

TIESharedBlock::~TIESharedBlock() {
  if (fData) munmap(fData, fSize);
}

TIEIsolatedResult IERunIsolated(const std::function<void()>& Work, int32_t TimeoutMs) {
  const pid_t child = fork();
  if (child < 0) return TIEIsolatedResult::NotStarted;
  if (child == 0) {
    // The library's complaints (and a sanitizer's report of its crash)
    // would only reach the user's terminal: the caller reports the failure.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO), dup2(null, STDERR_FILENO);
    Work();
    _exit(0);
  }
  int status = 0;
  for (int32_t waited = 0;; waited += 5) {
    const pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) break;
    if (r < 0 && errno != EINTR) return TIEIsolatedResult::NotStarted;
    if (waited >= TimeoutMs) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return TIEIsolatedResult::TimedOut;
    }
    usleep(5000);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return TIEIsolatedResult::Died;
  return TIEIsolatedResult::Done;
}
