// The built Editor started as a user starts it, on files of the test's own
// folder, with a settings folder of its own.
#pragma once

#include "imaging/layers/layer_stream.h"
#include "platform/rtl/streams.h"
#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

// The camera photographs of gdk-pixbuf's tests, when they are installed.
inline const QString EditorSamples = QStringLiteral("/usr/libexec/installed-tests/gdk-pixbuf");
inline const char* const NoEditorSamples = "the sample images of gdk-pixbuf-tests are not installed";

// The layers of a layers file read back apart from the Editor.
inline TIELayerList ReadLayers(const QString& Path) {
  QFile f(Path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << Path.toStdString();
  const QByteArray bytes = f.readAll();
  TMemoryStream m;
  m.WriteBuffer(bytes.constData(), bytes.size());
  m.SetPosition(0);
  TIELayerList layers;
  TIELayersDocumentInfo info;
  EXPECT_TRUE(IELayersLoadFromStream(&m, nullptr, layers, info));
  return layers;
}

class EditorRunTest : public ::testing::Test {
 protected:
  // A fixture that adds to the set-up calls this first and stops on
  // HasFatalFailure().
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    QDir().mkpath(fRun->SettingsFolder());
  }
  QString Path(const QString& Name) const { return fHome.filePath(Name); }
  // One of the samples copied to Name in the test's folder; empty when the
  // samples are not installed.
  QString Photo(const QString& Sample, const QString& Name) const {
    const QString from = EditorSamples + u'/' + Sample;
    if (!QFile::exists(from)) return {};
    const QString to = Path(Name);
    QFile::copy(from, to);
    return to;
  }
  static std::string Text(const QStringList& Log) { return Log.join(u'\n').toStdString(); }

  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
};
