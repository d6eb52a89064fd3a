#include "imaging/startup/ie_startup.h"
#include "testsupport/own_data_folders.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// Runs the library's start-up sequence once around all tests, as a program does.
class ImagingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { StaticInitialization(); }
  void TearDown() override { StaticFinalization(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  const TOwnDataFolders folders;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ImagingEnvironment);
  return RUN_ALL_TESTS();
}
