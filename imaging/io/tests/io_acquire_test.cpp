// Acquisition into the I/O component's bitmap from SANE's test backend,
// beside scanimage's picture of the same device.
#include "imaging/container/ie_bitmap.h"
#include "imaging/io/tests/io_test_fixtures.h"
#include "imaging/io/vazuzad_io.h"
#include "platform/widgets/scan_source_dialog.h"
#include "testsupport/sane_test_config.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <memory>

namespace {

// SANE reads its configuration once a process: one for every case here.
const QByteArray kTestConf = "number_of_devices 2\ntest-picture \"Grid\"\nresolution 20.0\n";

TEST(Acquire, APageOfTheFirstScannerByDefault) {
  ScopedSaneConfig config(kTestConf);
  const QString scanimage = iotest::Tool("scanimage");
  if (scanimage.isEmpty()) GTEST_SKIP() << "scanimage (sane-utils) is not installed";
  const auto ref = iotest::Run(scanimage, {QStringLiteral("-d"), QStringLiteral("test:0"),
                                           QStringLiteral("--format=pnm"), QStringLiteral("--resolution=20"),
                                           QStringLiteral("--test-picture=Grid")});
  ASSERT_TRUE(ref.Ran && ref.ExitCode == 0) << ref.Err.toStdString();
  outside_tools::TPnm want;
  ASSERT_TRUE(outside_tools::ParsePnm(ref.Out, want));

  TVazuzAdIO io;
  ASSERT_TRUE(io.Acquire()) << io.LastError().toStdString();
  EXPECT_FALSE(io.Aborting());
  TIEBitmap& b = *io.IEBitmap();
  EXPECT_EQ(b.PixelFormat(), ie8g);
  ASSERT_EQ(b.Width(), want.Width);
  ASSERT_EQ(b.Height(), want.Height);
  int wrong = 0;
  for (int y = 0; y < want.Height; ++y)
    wrong += std::memcmp(b.Scanline(y), want.Row(y), size_t(want.Width)) != 0;
  EXPECT_EQ(wrong, 0) << "rows differing from scanimage's";
}

TEST(Acquire, TheChosenSourceIsOneSaneLists) {
  ScopedSaneConfig config(kTestConf);
  TVazuzAdIO io;
  EXPECT_TRUE(io.SetAcquireSource(ieaTwain, QStringLiteral("test:1"))) << io.LastError().toStdString();
  EXPECT_EQ(io.SelectedAcquireSource(), QStringLiteral("test:1"));
  EXPECT_FALSE(io.SetAcquireSource(ieaWIA, QStringLiteral("test:9")));
  EXPECT_EQ(io.LastError(), QStringLiteral("There is no scanner \"test:9\""));
  EXPECT_EQ(io.SelectedAcquireSource(), QStringLiteral("test:1")) << "a refused source keeps the one chosen";
  ASSERT_TRUE(io.Acquire()) << io.LastError().toStdString();
  EXPECT_GT(io.IEBitmap()->Width(), 0);
}

TEST(Acquire, TheChooserListsSanesDevicesAndOnlyOkChanges) {
  ScopedSaneConfig config(kTestConf);
  TVazuzAdIO io;
  auto listed = std::make_shared<QStringList>();
  const auto answer = [&](int Row) {
    QTimer::singleShot(0, qApp, [listed, Row] {
      auto* form = dynamic_cast<TScanSourceForm*>(QApplication::activeModalWidget());
      if (!form) return;
      listed->clear();
      for (int i = 0; i < form->DeviceList->count(); ++i) *listed << form->DeviceList->item(i)->text();
      if (Row < 0) return form->reject();
      form->DeviceList->setCurrentRow(Row);
      form->accept();
    });
  };
  answer(1);
  EXPECT_TRUE(io.SelectAcquireSource(1u << ieaTwain));
  ASSERT_EQ(listed->size(), 2);
  EXPECT_TRUE(listed->at(1).endsWith(QStringLiteral(" - test:1"))) << listed->at(1).toStdString();
  EXPECT_EQ(io.SelectedAcquireSource(), QStringLiteral("test:1"));
  answer(-1);
  EXPECT_FALSE(io.SelectAcquireSource(1u << ieaTwain));
  EXPECT_EQ(io.SelectedAcquireSource(), QStringLiteral("test:1")) << "a cancelled choice changed the source";
}

}  // namespace
