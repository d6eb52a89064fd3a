// What the processor offers beyond the build's baseline, asked once. The
// faster pixel loops are compiled for these instruction sets alongside the
// plain ones and chosen at run time, so one build runs on every x86-64.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)

inline bool IECpuHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();  // this may run before the library's own start-up
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

inline bool IECpuHasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
}

#endif
