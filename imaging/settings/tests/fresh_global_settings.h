// Tests that change the process-wide settings start from a freshly made
// global instance and leave a fresh one behind, so no test sees another's
// changes.
#pragma once

#include "imaging/settings/ie_global_settings.h"

#include <gtest/gtest.h>

class FreshGlobalSettings : public ::testing::Test {
 protected:
  void SetUp() override { Renew(); }
  void TearDown() override { Renew(); }
  static void Renew() {
    IEFreeGlobalSettings();
    IECreateGlobalSettings();
  }
  static TIEGlobalSettings& S() { return *IEGetGlobalSettings(); }
};
