// File > Batch Conversion: shows the batch window, then runs its action list
// and its conversion over the open documents or over the files of a folder
// or favourites list, each opened as an ordinary document, worked on with
// the commands a user would use, saved and closed again.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <vector>

class TBatchForm;
class TMainForm;
class TMDIChild;

// Where a converted document goes.
struct TBatchOutput {
  // The folder, with its trailing separator.
  String Folder;
  String FileName;
  // Why the document cannot be saved; empty when it can.
  String Error;
};

// The result name for Input given the output Extension (with its dot), the
// destination ("Same as Source" or a folder) and whether existing files are
// kept, in which case a name that exists is prefixed with Numbering and "_";
// an existing file is never overwritten then.
TBatchOutput BatchOutputName(const String& Input, const String& Extension, const String& Destination,
                             bool KeepOriginal, int32_t Numbering);

// The size the batch's resize gives an image of Width x Height: each box's
// value with its unit, percent or pixels; with the aspect ratio kept the
// checked box names the dimension typed and the other follows. Halves round
// to even; 0 x 0 when a value is not above 0.
struct TBatchResize {
  int32_t WidthValue = 0, HeightValue = 0;
  bool WidthPercent = false, HeightPercent = false;
  bool KeepAspect = true, ByWidth = true;
};
void BatchResizeTarget(const TBatchResize& Resize, int32_t Width, int32_t Height, int32_t& NewWidth,
                       int32_t& NewHeight);

class TBatchRunner {
 public:
  explicit TBatchRunner(TMainForm& Main);
  // The menu command: the batch window, then the run it sets up.
  void Batch1Click();

 private:
  using TDocuments = std::vector<QPointer<TMDIChild>>;
  void RunOnOpenDocuments();
  void RunOnFiles(const QStringList& Files);
  // One engine pass: the action list, then the conversion, on Documents.
  void ProcessBatch(const TDocuments& Documents);
  void ApplyBatchAction(const String& Action, const TDocuments& Documents);
  // Each open JPEG document's file transformed through the lossless
  // transform window, set up as the batch window says.
  void LosslessTransform(const TDocuments& Documents);
  // An "Actions" run of the lossless transform, which keeps its documents open.
  bool LosslessRun() const;
  void Convert(TMDIChild* Child);
  bool Activate(TMDIChild* Child);
  // The actions the Editor cannot run yet, said once; false when the run
  // must not start.
  bool ActionsAvailable();
  TMainForm& fMain;
  TBatchForm& fForm;
  QStringList fFailures;
  // The results this run wrote, and those the summary names: saved under
  // a numbered name because an earlier one of the run had theirs, or put
  // in place of a file that was there before the run.
  QSet<String> fWritten;
  QStringList fRenamed, fReplaced;
  String fCancelled;
  QStringList fUnavailable;
};
