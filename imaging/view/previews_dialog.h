// The previews dialog of the processing object: a page per effect with its
// controls, the unchanged picture beside the result, and OK to apply. The
// result is worked out on a copy shrunk to the view's size, so a change of
// a control shows at once however large the image; the full image is
// changed only by the processing object after OK. The start-up installs the
// dialog as the processing object's (IEPreviewsDialogInitialization).
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/processing/engine/previews.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TVazuzAdView;

// The longest side of the picture the previews are worked out on.
constexpr int32_t kPreviewEdge = 480;

// The pages a set names, in the dialog's order: every page the library can
// apply for peAll.
std::vector<TPreviewEffect> IEPreviewPages(TPreviewEffects Effects);

class TIEPreviewsForm : public QDialog, public TObject {
 public:
  // Request.Original and Request.Effect must outlive the form.
  explicit TIEPreviewsForm(const TIEPreviewsDialogRequest& Request, QWidget* Parent = nullptr);
  ~TIEPreviewsForm() override;

  TVazuzAdView* OriginalView = nullptr;
  TVazuzAdView* ResultView = nullptr;
  QListWidget* PagesList = nullptr;

  TPreviewEffect ActivePage() const;
  void SetActivePage(TPreviewEffect Page);
  // The values of the controls of every page, Operation the page shown.
  const TIEImageEffect& Effect() const { return *fEffect; }
  // The result view shows the page's effect on the shrunk copy again.
  void RefreshPreview();
  // The caption of the undo step the effect takes.
  String UndoCaption() const;
  // The user filter page's file commands; a file that is no filter file is
  // refused with a message and the kernel stays.
  void LoadFilter(const String& FileName);
  void SaveFilter(const String& FileName);

 private:
  struct TPage;
  void BuildPage(TPreviewEffect Page);
  void BuildUserFilterPage(TPage& Page, class QFormLayout* Form);
  void BuildCurvePage(TPage& Page, class QFormLayout* Form);
  void BuildFftPage(TPage& Page, class QFormLayout* Form);
  // The Fourier page's disks and zone into the effect.
  void StoreFft(const TPage& Page);
  void RefreshFourier(const TIEImageEffect& Effect);
  void ControlsFromEffect();
  void Reset();
  const TIEPreviewsDialogRequest& fRequest;
  TIEImageEffect* fEffect;
  // The unchanged picture at the previews' size, and the factor from the
  // image's pixels to it.
  TIEBitmap fSmall;
  double fScale = 1;
  // The side of the frequency image of the whole picture, the coordinates
  // of the Fourier page, and the transforms of the shrunk picture (grey,
  // colour), made when first shown.
  int32_t fFtSide = 1;
  std::unique_ptr<class TIEFtImage> fFourier[2];
  QStackedWidget* fStack = nullptr;
  QPushButton* fResetButton = nullptr;
  std::vector<std::unique_ptr<TPage>> fPages;
  bool fLoading = false;
};

class TIEPreviewsDialogs : public TIEPreviewsDialog {
 public:
  bool Execute(const TIEPreviewsDialogRequest& Request, TIEPreviewsDialogAnswer& Answer) override;
};

void IEPreviewsDialogInitialization();
void IEPreviewsDialogFinalization();
