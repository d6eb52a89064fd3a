// A box that draws the histogram of an image: the grey, red, green and blue
// curves the user chose, as bars, lines or filled lines, each scaled to the
// highest count of the channels shown. The counts are taken once when an
// image is attached (or attached again after it changed); painting only
// draws them.
#pragma once

#include "imaging/processing/analysis/histogram.h"

#include <QColor>
#include <QWidget>

class TIEBitmap;

enum THistogramBoxStyle : uint8_t { hsBars, hsLines, hsFilledLines };

class THistogramBox : public QWidget {
  Q_OBJECT

 public:
  explicit THistogramBox(QWidget* Parent = nullptr);

  // Counts the image's pixels (an empty or absent image, or a pixel format
  // the counter does not read, leaves every count at 0) and repaints. The
  // image is not kept.
  void AttachBitmap(TIEBitmap* Bitmap);
  const TIEHistogram& Histogram() const { return fHistogram; }

  THistogramKind HistogramKind() const { return fKind; }
  void SetHistogramKind(THistogramKind Value);
  THistogramBoxStyle HistogramStyle() const { return fStyle; }
  void SetHistogramStyle(THistogramBoxStyle Value);
  QColor Background() const { return fBackground; }
  void SetBackground(const QColor& Value);
  QColor FontColor() const { return fFontColor; }
  void SetFontColor(const QColor& Value);

  // The highest count among the shown channels (0 when nothing is counted).
  int64_t ShownMaximum() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TIEHistogram fHistogram;
  THistogramKind fKind{hkGray, hkRed, hkGreen, hkBlue};
  THistogramBoxStyle fStyle = hsLines;
  QColor fBackground = Qt::white;
  QColor fFontColor = Qt::black;
};
