// The image open and save dialogs of the I/O component: the platform's file
// dialogs through the one dialog hook (so tests answer them), the open
// dialog with a preview pane that shows the file under the cursor as the
// library reads it, with its size and the frame to open of a multi-frame
// file. The start-up installs them as the I/O component's dialogs.
#pragma once

#include "imaging/io/io_file_dialogs.h"

#include <QImage>

class TIEImageFileDialogs : public TIEFileDialogs {
 public:
  bool Execute(const TIEFileDialogRequest& Request, TIEFileDialogAnswer& Answer) override;
};

// The picture the preview pane shows for FileName, at most Edge pixels on its
// longer side, with a line of text about it (its size and frame count, or
// why there is no picture). Pictures larger than the preview's limit are not
// decoded.
struct TIEDialogPreview {
  QImage Picture;
  String Text;
  int32_t Frames = 1;
};
TIEDialogPreview IEDialogPreview(const String& FileName, int32_t Edge);

// The view unit's start-up step installs the dialogs; its shut-down step
// removes them.
void IEViewInitialization();
void IEViewFinalization();
