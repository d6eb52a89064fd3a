// Machine and session facts from the kernel, the environment and Qt.
#include "platform/os/system_info.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

// A field of /proc/meminfo in bytes ("MemTotal", "MemAvailable"); 0 when absent.
uint64_t MemInfoField(const char* Name) {
  QFile f(QStringLiteral("/proc/meminfo"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray name = QByteArray(Name) + ':';
  // The file is small; a bounded read keeps a strange one harmless.
  const QList<QByteArray> lines = f.read(64 * 1024).split('\n');
  for (const QByteArray& line : lines) {
    if (!line.startsWith(name)) continue;
    const QList<QByteArray> parts = line.mid(name.size()).simplified().split(' ');
    bool ok = false;
    const uint64_t value = parts.isEmpty() ? 0 : parts[0].toULongLong(&ok);
    if (!ok) return 0;
    const bool kilobytes = parts.size() > 1 && parts[1] == "kB";
    return kilobytes ? value * 1024u : value;
  }
  return 0;
}

// The memory limit of this process's control group (v2 or v1); 0 for none.
uint64_t CgroupLimit() {
  for (const char* path : {"/sys/fs/cgroup/memory.max", "/sys/fs/cgroup/memory/memory.limit_in_bytes"}) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = f.read(64).trimmed();
    bool ok = false;
    const uint64_t value = text.toULongLong(&ok);
    // v1 reports "no limit" as a huge number near 2^63.
    if (ok && value > 0 && value < (uint64_t(1) << 60)) return value;
  }
  return 0;
}

uint64_t MachineMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) return uint64_t(pages) * uint64_t(pageSize);
  return MemInfoField("MemTotal");
}

uint64_t Bounded(uint64_t Value) {
  const uint64_t limit = CgroupLimit();
  return limit != 0 ? std::min(Value, limit) : Value;
}

uint64_t MonotonicMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

bool EnvironmentSet(const char* Name) {
  const char* v = std::getenv(Name);
  return v != nullptr && *v != '\0';
}

}  // namespace

String GetTempFolder() {
  String path = QDir::tempPath();
  if (!path.endsWith(u'/')) path += u'/';
  return path;
}

uint64_t GetPhysicalMemorySize() {
  const uint64_t total = Bounded(MachineMemory());
  // Callers divide by it; a machine that reports nothing still has some.
  return total != 0 ? total : uint64_t(1) << 30;
}

uint64_t GetAvailableMemorySize() {
  uint64_t available = MemInfoField("MemAvailable");
  if (available == 0) {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) available = uint64_t(pages) * uint64_t(pageSize);
  }
  return std::min(Bounded(available), GetPhysicalMemorySize());
}

bool GetMemoryStatus(TMemoryStatus& Status) {
  Status.TotalPhys = GetPhysicalMemorySize();
  Status.AvailPhys = GetAvailableMemorySize();
  const uint64_t used = Status.TotalPhys - std::min(Status.AvailPhys, Status.TotalPhys);
  Status.MemoryLoad = uint32_t(used * 100u / Status.TotalPhys);
  return MachineMemory() != 0;
}

uint32_t GetTickCount() { return uint32_t(MonotonicMilliseconds() & 0xFFFFFFFFu); }

uint64_t GetTickCount64() { return MonotonicMilliseconds(); }

int32_t GetProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return int32_t(std::max(1u, std::thread::hardware_concurrency()));
}

bool IsRemoteSession() {
  return EnvironmentSet("SSH_CONNECTION") || EnvironmentSet("SSH_CLIENT") || EnvironmentSet("XRDP_SESSION");
}

int32_t GetScreenColorDepth() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 24;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr && screen->depth() > 0 ? screen->depth() : 24;
}
