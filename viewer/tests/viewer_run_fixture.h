// The built Viewer started as a user starts it, with a home of its own: a
// settings folder and a "photos" folder of small JPEGs the test makes.
#pragma once

#include "testsupport/program_run.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

class ViewerRunTest : public ::testing::Test {
 protected:
  struct TPhoto {
    const char* Name;
    int Width, Height;
  };

  // A fixture that adds to the set-up calls this first and stops on
  // HasFatalFailure().
  void SetUp() override {
    ASSERT_TRUE(fHome.isValid());
    fRun = std::make_unique<TProgramRun>(fHome.path());
    QDir().mkpath(fRun->SettingsFolder());
    Photos = fHome.filePath(QStringLiteral("photos"));
    QDir().mkpath(Photos);
  }
  // Plain JPEGs of one colour in the photos folder.
  void MakePhotos(std::initializer_list<TPhoto> List, QColor Colour) const {
    for (const TPhoto& p : List) {
      QImage image(p.Width, p.Height, QImage::Format_RGB32);
      image.fill(Colour);
      ASSERT_TRUE(image.save(Photos + u'/' + QLatin1String(p.Name), "JPG")) << p.Name;
    }
  }
  // The script line that waits until the Viewer shows the photos folder.
  QString UntilPhotosShown() const { return QStringLiteral("until\tVirtualExplorerCombobox1\tcurrentText\t") + Photos; }
  // Exe started on Argument: waits for the photos folder, runs Script and
  // quits.
  QStringList RunOn(const QString& Exe, const QString& Argument, const QStringList& Script) {
    QStringList lines{UntilPhotosShown()};
    lines << Script << QStringLiteral("quit");
    return fRun->Run(Exe, {Argument}, lines);
  }

  QTemporaryDir fHome;
  std::unique_ptr<TProgramRun> fRun;
  QString Photos;
};
