// Skipping a test whose operation stops in a routine that is not part of the
// library yet (a stand-in that raises "Not implemented yet: ..."). The test
// runs in full as soon as the routine exists.
#pragma once

#include <gtest/gtest.h>

#include "imaging/pixel/ie_types.h"

inline bool IsPendingRoutine(const EIEException& e) {
  return e.Message().startsWith(QStringLiteral("Not implemented yet"));
}

// Runs Statement; skips the test when it stopped in a stand-in.
#define IE_SKIP_IF_PENDING(Statement)                                        \
  try {                                                                      \
    Statement;                                                               \
  } catch (const EIEException& pendingError) {                               \
    if (IsPendingRoutine(pendingError)) GTEST_SKIP() << pendingError.what(); \
    throw;                                                                   \
  }
