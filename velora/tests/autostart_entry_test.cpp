// The login start entry: its Exec line for awkward paths, and the written
// file as desktop-file-validate sees it.
#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"
#include "velora/autostart_entry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

TEST(AutostartEntry, QuotesAndEscapesTheProgramPath) {
  struct {
    QString Program;
    QString Exec;
  } const cases[] = {
      {"/usr/bin/Velora", "/usr/bin/Velora"},
      {"/opt/my apps/Velora", "\"/opt/my apps/Velora\""},
      {"/opt/100%/Velora", "/opt/100%%/Velora"},
      {"/opt/a$b/Velora", "\"/opt/a\\\\$b/Velora\""},
      {"/opt/q\"x/Velora", "\"/opt/q\\\\\"x/Velora\""},
      {"/opt/back\\slash/Velora", "\"/opt/back\\\\\\\\slash/Velora\""},
      {"/opt/line\nbreak/Velora", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecValue(c.Program), c.Exec) << c.Program.toStdString();
}

TEST(AutostartEntry, WritesAnEntryTheValidatorAcceptsAndRemovesIt) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
  String error;
  EXPECT_FALSE(RunAtStartupExists("Velora"));
  ASSERT_TRUE(SetRunAtStartup("Velora", "/opt/my apps/100% $Velora", error)) << error.toStdString();
  EXPECT_EQ(AutostartEntryPath("Velora"), home.path() + "/autostart/Velora.desktop");
  EXPECT_TRUE(RunAtStartupExists("Velora"));
  if (ToolAvailable("desktop-file-validate")) {
    const auto r = RunTool("desktop-file-validate", {AutostartEntryPath("Velora")});
    EXPECT_TRUE(r.Ok()) << r.Out.toStdString() << r.Err.toStdString();
  } else {
    std::fprintf(stderr, "desktop-file-validate missing: the entry is not validated\n");
  }
  EXPECT_FALSE(SetRunAtStartup("Velora", "/bad\npath", error));
  EXPECT_TRUE(error.contains("cannot be written")) << error.toStdString();
  EXPECT_TRUE(RemoveRunAtStartup("Velora", error));
  EXPECT_FALSE(RunAtStartupExists("Velora"));
  if (old.isEmpty())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", old);
}

}  // namespace
