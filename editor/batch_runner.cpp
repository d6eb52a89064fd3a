#include "editor/batch_runner.h"

#include "editor/batch_form.h"
#include "editor/document_caption.h"
#include "editor/editor_main.h"
#include "editor/lossless_transform_form.h"
#include "editor/mdi_child.h"
#include "editor/metadata_commands.h"
#include "imaging/container/ie_bitmap.h"
#include "imaging/metadata/io_params.h"
#include "imaging/mio/vazuzad_mio.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/view/multi_view.h"
#include "imaging/view/vazuzad_view.h"
#include "platform/rtl/sysutils.h"
#include "platform/widgets/dialogs.h"
#include "viewer/core/photo_marks.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <iterator>

TBatchOutput BatchOutputName(const String& Input, const String& Extension, const String& Destination,
                             bool KeepOriginal, int32_t Numbering) {
  TBatchOutput out;
  const String name = ExtractFileName(ChangeFileExt(Input, Extension));
  if (Destination == u"Same as Source") {
    if (!QFileInfo(Input).isAbsolute()) {
      out.Error = QStringLiteral("it has no folder of its own; choose a destination folder");
      return out;
    }
    out.Folder = IncludeTrailingPathDelimiter(ExtractFilePath(Input));
  } else {
    // A folder typed without its full path would depend on the current one.
    if (!QFileInfo(Destination).isAbsolute()) {
      out.Error = QStringLiteral("the destination folder \"") + Destination + QStringLiteral("\" is not a full path");
      return out;
    }
    out.Folder = IncludeTrailingPathDelimiter(Destination);
  }
  out.FileName = out.Folder + name;
  if (KeepOriginal && QFileInfo::exists(out.FileName)) {
    out.FileName = out.Folder + QString::number(Numbering) + u'_' + name;
    if (QFileInfo::exists(out.FileName))
      out.Error = out.FileName + QStringLiteral(" exists already and is kept");
  }
  return out;
}

void BatchResizeTarget(const TBatchResize& R, int32_t Width, int32_t Height, int32_t& NewWidth, int32_t& NewHeight) {
  const auto round = [](double V) { return int32_t(std::nearbyint(V)); };
  NewWidth = NewHeight = 0;
  if (Width <= 0 || Height <= 0) return;
  if (!R.KeepAspect) {
    NewWidth = R.WidthPercent ? round(double(Width) * R.WidthValue / 100) : R.WidthValue;
    NewHeight = R.HeightPercent ? round(double(Height) * R.HeightValue / 100) : R.HeightValue;
  } else {
    const bool percent = R.ByWidth ? R.WidthPercent : R.HeightPercent;
    const int32_t value = R.ByWidth ? R.WidthValue : R.HeightValue;
    if (percent) {
      NewWidth = round(double(Width) * value / 100);
      NewHeight = round(double(Height) * value / 100);
    } else if (R.ByWidth) {
      NewWidth = value;
      NewHeight = round(double(Height) * value / Width);
    } else {
      NewHeight = value;
      NewWidth = round(double(Width) * value / Height);
    }
  }
  if (NewWidth <= 0 || NewHeight <= 0) NewWidth = NewHeight = 0;
}

namespace {

// The borderless progress window of a file run, with the one way to stop it.
class TBatchProcessForm : public QWidget {
 public:
  explicit TBatchProcessForm(TMainForm& Main)
      : QWidget(&Main, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("BatchProcessForm"));
    setWindowTitle(QStringLiteral("Batch process..."));
    setFixedWidth(434);
    auto* v = new QVBoxLayout(this);
    Panel1 = new QLabel(QStringLiteral("......Please wait......"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setStyleSheet(QStringLiteral(
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #c8f0c8, stop:1 #20a020); }"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("BatchCancelButton"));
    v->addWidget(Panel1);
    v->addWidget(ProgressBar1);
    v->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, [&Main] { Main.CancelOpening = true; });
  }
  static TBatchProcessForm& Instance(TMainForm& Main) {
    if (auto* f = Main.findChild<TBatchProcessForm*>(QStringLiteral("BatchProcessForm"), Qt::FindDirectChildrenOnly))
      return *f;
    return *new TBatchProcessForm(Main);
  }
  QLabel* Panel1;
  QProgressBar* ProgressBar1;
};

QMdiSubWindow* SubWindowOf(TMDIChild* Child) { return qobject_cast<QMdiSubWindow*>(Child->parentWidget()); }

// The main window's command each action clicks, by the command's name.
const char* CommandOf(const String& Action) {
  static const std::pair<const char*, const char*> commands[] = {
      {"Rotate CW", "RotateCW1"},
      {"Rotate CCW", "RotateCCW1"},
      {"Grayscale", "Grayscale1"},
      {"Negative", "Negative1"},
      {"Sepia", "Sepia1"},
      {"Auto Luminosity", "Autoluminosity1"},
      {"Auto Sharpness", "Autosharpness1"},
      {"Auto Equalize", "Autoequalize1"},
      {"Auto White Balance", "AutoWhiteBalance1"},
      {"Auto White Balance (Gray World)", "AutoWhiteBalanceGrayWorld1"}};
  for (const auto& [action, command] : commands)
    if (Action == QLatin1String(action)) return command;
  return nullptr;
}

// The clear command of a line of the metadata choice; the line after them
// is done by the batch itself.
const char* MetadataCommandOf(int32_t Line) {
  return Line >= 0 && Line < int32_t(std::size(MetadataClearCommands)) ? MetadataClearCommands[Line].Name : nullptr;
}

void SetFormatOptions(TIOParams& P, const String& Extension, const TBatchForm& F) {
  if (Extension == u".bmp") P.BMP_Compression = F.cmbBMP_Compression->currentIndex() == 1 ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
  if (Extension == u".pcx") P.PCX_Compression = F.cmbPCX_Compression->currentIndex() == 1 ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
  if (Extension == u".png") P.PNG_Compression = F.cmbPNG_Compression->currentText().toInt();
  if (Extension == u".jpg") P.JPEG_Quality = F.cmbJPEG_Quality->currentText().toInt();
  if (Extension == u".tif") {
    static const TIOTIFFCompression tiff[] = {ioTIFF_UNCOMPRESSED, ioTIFF_CCITT1D, ioTIFF_G3FAX1D, ioTIFF_G3FAX2D,
                                              ioTIFF_G4FAX,        ioTIFF_LZW,     ioTIFF_PACKBITS};
    P.TIFF_Compression = tiff[std::clamp(F.cmbTIFF_Compression->currentIndex(), 0, 6)];
  }
  if (Extension == u".pdf") {
    static const TIOPDFCompression pdf[] = {ioPDF_UNCOMPRESSED, ioPDF_RLE, ioPDF_G4FAX,
                                            ioPDF_G3FAX2D,      ioPDF_JPEG, ioPDF_LZW};
    P.PDF_Compression = pdf[std::clamp(F.cmbPDF_Compression->currentIndex(), 0, 5)];
  }
}

// Saves the document to FileName: all pages of a shown page strip when the
// type keeps pages, else the image shown. Empty, or why it failed.
String SaveBatchDocument(TMDIChild* Child, const String& FileName, const String& Extension) {
  TVazuzAdView* view = Child->VazuzAdView1;
  String why;
  try {
    if (Child->PagesShown() && (Extension == u".tif" || Extension == u".pdf")) {
      TVazuzAdMIO* mio = Child->VazuzAdMView1->MIO();
      mio->SaveToFile(FileName);
      if (mio->Aborting()) why = mio->LastError();
    } else {
      if (view->LayersCount() > 1) view->LayersMergeAll(true);
      view->IO()->SetAborting(false);
      view->IO()->SaveToFile(FileName);
      if (view->IO()->Aborting()) why = view->IO()->LastError();
    }
  } catch (const std::exception& e) {
    why = QString::fromLocal8Bit(e.what());
  }
  if (why.isEmpty() && !QFileInfo::exists(FileName)) why = QStringLiteral("nothing was written");
  return why;
}

}  // namespace

TBatchRunner::TBatchRunner(TMainForm& Main) : fMain(Main), fForm(TBatchForm::Instance(Main)) {}

void TBatchRunner::Batch1Click() {
  TBatchForm& f = fForm;
  f.Pictures.clear();
  // The source the user most likely means: the open documents when there
  // are any, else the kind of source shown last.
  if (!fMain.Children().empty())
    f.SourceComboBox1->setCurrentIndex(TBatchForm::sOpenedFiles);
  else
    f.SourceComboBox1->setCurrentIndex(f.SourceEdit->text().contains(QStringLiteral(".vfl"), Qt::CaseInsensitive)
                                           ? TBatchForm::sFavorites
                                           : TBatchForm::sFolder);
  f.SourceComboBox1Change();
  f.OkButtonStatus();
  if (f.exec() != QDialog::Accepted) {
    f.Pictures.clear();
    return;
  }
  ++f.BatchIncNumbering;
  if (!ActionsAvailable()) {
    f.Pictures.clear();
    return;
  }
  const int32_t source = f.SourceComboBox1->currentIndex();
  // The menus stay locked for the whole run, so that no second batch and no
  // command of the user's acts on the documents meanwhile; Esc still cancels.
  fMain.DisableMainMenu();
  if (source == TBatchForm::sOpenedFiles) {
    RunOnOpenDocuments();
  } else if (source == TBatchForm::sFolder || source == TBatchForm::sFavorites) {
    const QStringList files = f.Pictures;
    if (files.isEmpty())
      MessageDlg(QStringLiteral("No image files are listed for this batch: browse for the ") +
                     (source == TBatchForm::sFolder ? QStringLiteral("folder") : QStringLiteral("favorites list")) +
                     QStringLiteral(" or choose Reload, then Ok."),
                 mtWarning, {mbOK});
    else
      RunOnFiles(files);
  }
  f.Pictures.clear();
  fMain.EnableMainMenu();
  QStringList report;
  if (!fFailures.isEmpty())
    report << (fFailures.size() == 1 ? QStringLiteral("The batch could not process this file:\n")
                                     : QStringLiteral("The batch could not process these files:\n")) +
                  fFailures.join(u'\n');
  if (!fRenamed.isEmpty())
    report << QStringLiteral("An earlier file of this run had already taken the result's name, so it was saved as:\n") +
                  fRenamed.join(u'\n');
  if (!fReplaced.isEmpty())
    report << (fReplaced.size() == 1 ? QStringLiteral("This file was there before and was replaced:\n")
                                     : QStringLiteral("These files were there before and were replaced:\n")) +
                  fReplaced.join(u'\n');
  if (!fCancelled.isEmpty()) report << fCancelled;
  if (!report.isEmpty()) MessageDlg(report.join(QStringLiteral("\n\n")), fFailures.isEmpty() ? mtInformation : mtError, {mbOK});
  fFailures.clear();
  fRenamed.clear();
  fReplaced.clear();
  fWritten.clear();
  fCancelled.clear();
}

bool TBatchRunner::ActionsAvailable() {
  if (fForm.GoWithRadioGroup->ItemIndex() == TBatchForm::gwConverting) return true;
  const QStringList actions = fForm.ActionList();
  QStringList missing;
  for (const String& action : actions) {
    String command;
    if (const char* c = CommandOf(action)) command = QString::fromLatin1(c);
    const int32_t line = fForm.MetadataRadioGroup->ItemIndex();
    if (action == u"Metadata") {
      if (line < 0) {
        MessageDlg(QStringLiteral("Choose what the Metadata action does before running the batch."), mtWarning, {mbOK});
        return false;
      }
      if (const char* c = MetadataCommandOf(line)) command = QString::fromLatin1(c);
    }
    if (!command.isEmpty() && !fMain.findChild<QAction*>(command) && !missing.contains(action)) missing << action;
  }
  fUnavailable = missing;
  for (const String& action : missing) TMainForm::NotAvailable(action);
  return true;
}

bool TBatchRunner::Activate(TMDIChild* Child) {
  QMdiSubWindow* sub = Child ? SubWindowOf(Child) : nullptr;
  if (!sub) return false;
  fMain.MdiArea->setActiveSubWindow(sub);
  return fMain.ActiveChild() == Child;
}

void TBatchRunner::RunOnOpenDocuments() {
  TDocuments documents;
  for (TMDIChild* c : fMain.Children()) documents.emplace_back(c);
  QCoreApplication::processEvents();
  ProcessBatch(documents);
  QCoreApplication::processEvents();
  const bool converting = fForm.GoWithRadioGroup->ItemIndex() != TBatchForm::gwActions;
  if (converting || (LosslessRun() && fForm.CheckBoxCloseafterTransform->isChecked())) fMain.CloseAll1Click();
}

bool TBatchRunner::LosslessRun() const {
  return fForm.GoWithRadioGroup->ItemIndex() == TBatchForm::gwActions &&
         fForm.ActionList().contains(QStringLiteral("Lossless Transform"));
}

void TBatchRunner::RunOnFiles(const QStringList& Files) {
  if (LosslessRun()) {
    // The transformed documents stay open, so that the user sees each
    // result; the transform runs once over all of them.
    TDocuments opened;
    fMain.CancelOpening = false;
    for (const String& path : Files) {
      if (fMain.CancelOpening) break;
      String why;
      if (QPointer<TMDIChild> child = fMain.OpenFile(path, false, &why))
        opened.emplace_back(child);
      else
        fFailures << path + QStringLiteral(": ") + why;
      QCoreApplication::processEvents();
    }
    fMain.CancelOpening = false;
    ProcessBatch(opened);
    fMain.UpdateMenu();
    return;
  }
  TBatchProcessForm& progress = TBatchProcessForm::Instance(fMain);
  const qsizetype count = Files.size();
  progress.ProgressBar1->setRange(0, int(count));
  progress.ProgressBar1->setValue(0);
  progress.Panel1->setText(QStringLiteral("......Please wait......"));
  progress.adjustSize();
  progress.move(fMain.geometry().center() - progress.rect().center());
  progress.show();
  fMain.CancelOpening = false;
  qsizetype done = 0;
  for (const String& path : Files) {
    if (fMain.CancelOpening) break;
    String why;
    // Only the document opened for this file is worked on and closed: the
    // documents that were open before the run are left as they are.
    QPointer<TMDIChild> child = fMain.OpenFile(path, false, &why);
    if (!child) {
      fFailures << path + QStringLiteral(": ") + why;
    } else {
      QCoreApplication::processEvents();
      ProcessBatch({child});
      QCoreApplication::processEvents();
      if (child && Activate(child)) {
        if (QMdiSubWindow* sub = SubWindowOf(child)) sub->close();
        fMain.ActiveFormChange();
      }
    }
    ++done;
    progress.Panel1->setText(QString::number(done) + u'/' + QString::number(count) +
                             QStringLiteral(" done......Please wait..."));
    progress.ProgressBar1->setValue(int(done));
    QCoreApplication::processEvents();
  }
  progress.hide();
  if (done < count)
    fCancelled = QStringLiteral("The batch was cancelled after %1 of %2 files.").arg(done).arg(count);
  fMain.CancelOpening = false;
  fMain.UpdateMenu();
}

void TBatchRunner::ProcessBatch(const TDocuments& Documents) {
  const int32_t goWith = fForm.GoWithRadioGroup->ItemIndex();
  if (goWith != TBatchForm::gwConverting)
    for (const String& action : fForm.ActionList()) {
      fForm.SelectAction(action);
      ApplyBatchAction(action, Documents);
    }
  if (goWith != TBatchForm::gwActions)
    for (const QPointer<TMDIChild>& c : Documents)
      if (c && Activate(c)) Convert(c);
}

void TBatchRunner::Convert(TMDIChild* Child) {
  TVazuzAdView* view = Child->VazuzAdView1;
  fMain.ShowProgress(0);
  const String extension = fForm.OutputExtension();
  const String input = Child->DocumentName();
  const bool keep = fForm.KeepOriginalFile->isChecked();
  TBatchOutput output =
      BatchOutputName(input, extension, fForm.edtOutputFolder->text(), keep, fForm.BatchIncNumbering);
  String why = output.Error;
  const String plain = output.Folder + ExtractFileName(ChangeFileExt(input, extension));
  bool renamed = false, replacing = false;
  if (!output.Folder.isEmpty() && fWritten.contains(plain)) {
    // An earlier file of this run has the name (dup.jpg and dup.tif both
    // become dup.png): its result is never overwritten, this one is
    // numbered as a kept original would be, at the first free number.
    why.clear();
    String free;
    for (int64_t n = fForm.BatchIncNumbering; n < int64_t(fForm.BatchIncNumbering) + 100000 && free.isEmpty(); ++n) {
      const String candidate = output.Folder + QString::number(n) + u'_' + ExtractFileName(plain);
      if (!fWritten.contains(candidate) && !QFileInfo::exists(candidate)) free = candidate;
    }
    if (free.isEmpty()) why = QStringLiteral("every numbered name for ") + plain + QStringLiteral(" is taken");
    output.FileName = free;
    renamed = true;
  } else if (why.isEmpty() && !keep && QFileInfo::exists(output.FileName)) {
    // A file that was there before the run is replaced, as the unticked
    // "Keep Original File" asks; the summary says so.
    replacing = true;
  }
  if (why.isEmpty()) {
    SetFormatOptions(*view->IO()->Params(), extension, fForm);
    why = SaveBatchDocument(Child, output.FileName, extension);
  }
  fMain.ShowProgress(-1);
  if (!why.isEmpty()) {
    fFailures << input + QStringLiteral(": not saved: ") + why;
    return;
  }
  fWritten.insert(output.FileName);
  if (renamed) fRenamed << input + QStringLiteral(" -> ") + output.FileName;
  if (replacing) fReplaced << output.FileName;
  Child->Changed = false;
  const TIEBitmap* b = view->IEBitmap();
  Child->setWindowTitle(DocumentCaption(output.FileName, b->Width(), b->Height(), view->Zoom()));
  view->Proc()->ClearAllRedo();
  fMain.SyncTabs();
}

void TBatchRunner::ApplyBatchAction(const String& Action, const TDocuments& Documents) {
  if (fUnavailable.contains(Action)) return;
  const TBatchForm& f = fForm;
  // A command of the main window, clicked on each document in turn: it takes
  // care of layers, undo and the caption itself.
  String command;
  if (const char* c = CommandOf(Action)) command = QString::fromLatin1(c);
  const int32_t metadataLine = f.MetadataRadioGroup->ItemIndex();
  const char* clear = Action == u"Metadata" ? MetadataCommandOf(metadataLine) : nullptr;
  if (clear) command = QString::fromLatin1(clear);
  if (!command.isEmpty()) {
    QAction* a = fMain.findChild<QAction*>(command);
    if (!a) return;
    for (const QPointer<TMDIChild>& c : Documents)
      // Emitted rather than triggered: the menus are locked while the batch
      // runs, which must not stop its own commands.
      if (c && Activate(c)) emit a->triggered(false);
    return;
  }
  const auto each = [&](const String& Caption, const std::function<void(TVazuzAdProc&)>& Operation, bool SizeChanges) {
    for (const QPointer<TMDIChild>& c : Documents)
      if (c && Activate(c)) fMain.RunImageCommand(Caption, Operation, SizeChanges);
  };
  if (Action == u"Resize Image") {
    TBatchResize r;
    r.WidthValue = f.edtWidth->value();
    r.HeightValue = f.edtHeight->value();
    r.WidthPercent = f.ComboBox2->currentText() == u"percent";
    r.HeightPercent = f.ComboBox3->currentText() == u"percent";
    r.KeepAspect = f.cbAspectRatio->isChecked();
    r.ByWidth = !f.CheckBoxHeight->isChecked();
    const auto filter = TResampleFilter(std::clamp(f.cmbFilter->currentIndex(), 0, int(rfProjectWB)));
    for (const QPointer<TMDIChild>& c : Documents) {
      if (!c || !Activate(c)) continue;
      const TIEBitmap* b = c->VazuzAdView1->IEBitmap();
      int32_t w = 0, h = 0;
      BatchResizeTarget(r, b->Width(), b->Height(), w, h);
      fForm.PixelsW = QString::number(w);
      fForm.PixelsH = QString::number(h);
      if (w > 0 && h > 0)
        fMain.RunImageCommand(QStringLiteral("Resize Image"), [=](TVazuzAdProc& P) { P.Resample(w, h, filter); }, true);
    }
  } else if (Action == u"Brightness/Contrast") {
    const int32_t a = f.Edit1->value();
    const int32_t brightness = f.BrightnessRadioGroup->ItemIndex();
    const int32_t contrast = f.ContrastRadioGroup->ItemIndex();
    if (brightness == 0 || brightness == 1) {
      const int32_t v = brightness == 0 ? a : -a;
      each(QStringLiteral("Brightness"), [v](TVazuzAdProc& P) { P.IntensityRGBAll(v, v, v); }, false);
    }
    if (contrast == 0 || contrast == 1) {
      const double v = contrast == 0 ? a : -a;
      each(QStringLiteral("Contrast"), [v](TVazuzAdProc& P) { P.Contrast(v); }, false);
    }
  } else if (Action == u"Gamma Correction") {
    // From the bar, not its label: the label is in the user's notation.
    const double gamma = f.TrackBar1->value() / 10.0;
    TIEChannels channels;
    if (f.GammaRedChannel->isChecked()) channels.Bits |= TIEChannels{iecRed}.Bits;
    if (f.GammaGreenChannel->isChecked()) channels.Bits |= TIEChannels{iecGreen}.Bits;
    if (f.GammaBlueChannel->isChecked()) channels.Bits |= TIEChannels{iecBlue}.Bits;
    each(QStringLiteral("Gamma Correction"), [=](TVazuzAdProc& P) { P.GammaCorrect(gamma, channels); }, false);
  } else if (Action == u"Blur/Sharpen") {
    if (f.BlurRadioButton->isChecked()) {
      const double radius = f.BlurValue->value();
      each(QStringLiteral("Blur"), [radius](TVazuzAdProc& P) { P.Blur(radius); }, false);
    } else {
      const int32_t intensity = f.TrackBar2->value(), window = f.WindowSizeValue->value();
      each(QStringLiteral("Sharpen"), [=](TVazuzAdProc& P) { P.Sharpen(intensity, window); }, false);
    }
  } else if (Action == u"HSL") {
    const int32_t h = f.TrackBar3->value(), s = f.TrackBar4->value(), l = f.TrackBar5->value();
    each(QStringLiteral("HSL"), [=](TVazuzAdProc& P) { P.HSLvar(h, s, l); }, false);
  } else if (Action == u"Change Image Colors") {
    struct TColours {
      const char* Caption;
      int32_t Bits, Samples;
      std::function<void(TVazuzAdProc&)> Operation;
    };
    const TColours choices[] = {
        {"Black & White", 1, 1, [](TVazuzAdProc& P) { P.ConvertToBWOrdered(); }},
        {"16 Shades of Gray", 4, 1, [](TVazuzAdProc& P) { P.ConvertToGray(); P.ConvertTo(16, ieOrdered); }},
        {"256 Shades of Gray", 8, 1, [](TVazuzAdProc& P) { P.ConvertToGray(); P.ConvertTo(256, ieOrdered); }},
        {"16 Color", 4, 1, [](TVazuzAdProc& P) { P.ConvertTo(16, ieOrdered); }},
        {"256 Color", 8, 1, [](TVazuzAdProc& P) { P.ConvertTo(256, ieOrdered); }},
        {"True Color", 8, 3, [](TVazuzAdProc& P) { P.ConvertTo24Bit(); }},
        {"32 bit Color", 8, 4, {}}};
    const int32_t i = f.cmbOutputColor->currentIndex();
    if (i < 0 || i >= int32_t(std::size(choices))) return;
    const TColours& c = choices[i];
    for (const QPointer<TMDIChild>& d : Documents) {
      if (!d || !Activate(d)) continue;
      if (c.Operation) fMain.RunImageCommand(QString::fromLatin1(c.Caption), c.Operation, false);
      TIOParams* p = d->VazuzAdView1->IO()->Params();
      p->BitsPerSample = c.Bits;
      p->SamplesPerPixel = c.Samples;
      d->VazuzAdView1->Update();
    }
  } else if (Action == u"Lossless Transform") {
    LosslessTransform(Documents);
  } else if (Action == u"Metadata" && metadataLine == int32_t(std::size(MetadataClearCommands))) {
    for (const QPointer<TMDIChild>& d : Documents) {
      if (!d || !Activate(d)) continue;
      TIOParams* p = d->VazuzAdView1->IO()->Params();
      p->SetEXIF_Orientation(1);
      p->UpdateEXIFThumbnail(160, 160, rfTriangle, true);
    }
  }
}

void TBatchRunner::LosslessTransform(const TDocuments& Documents) {
  const TBatchForm& f = fForm;
  auto* form = fMain.findChild<TLossLessTransformForm*>();
  if (!form) form = new TLossLessTransformForm(fMain);
  if (QAbstractButton* b = form->fCopyMarkers->button(std::clamp(f.CopyMarkersRadioGroup->ItemIndex(), 0, 2)))
    b->setChecked(true);
  form->CheckBoxGrayScale->setChecked(f.CheckBoxGrayScale->isChecked());
  form->CheckBoxUpdateEXIF->setChecked(f.CheckBoxUpdateEXIF->isChecked());
  form->CheckBoxKeeporiginalimage->setChecked(f.CheckBoxKeeporiginalimage->isChecked());
  form->CheckBoxKeepmodifieddatetime->setChecked(f.CheckBoxKeepmodifieddatetime->isChecked());
  // The window's list has the crop as its second line, which the batch
  // does not offer.
  const int32_t choice = f.TransformationRadioGroup->ItemIndex();
  if (QAbstractButton* b = form->fTransformation->button(choice <= 0 ? 0 : std::min(choice, 8) + 1)) b->setChecked(true);
  form->TransformationRadioGroupClick();
  const bool keep = form->CheckBoxKeeporiginalimage->isChecked();
  for (const QPointer<TMDIChild>& c : Documents) {
    if (!c || !Activate(c)) continue;
    const String name = c->DocumentName();
    fMain.TransformFileName = name;
    if (!HasJpegExtension(name)) {
      c->Changed = false;
      continue;
    }
    TVazuzAdView* view = c->VazuzAdView1;
    fMain.ShowProgress(0);
    form->VazuzAdView1->Assign(view->IEBitmap());
    form->VazuzAdView1->Deselect();
    form->VazuzAdView1->Update();
    const bool ok = form->TransformButtonClick();
    fMain.ShowProgress(-1);
    // A failed transform wrote nothing: the document keeps its picture and
    // the run says which file it could not do.
    if (!ok) {
      fFailures << name + QStringLiteral(": the lossless transform failed");
      continue;
    }
    view->Proc()->SaveUndoCaptioned(QStringLiteral("Lossless Transform") + QString::number(view->Proc()->UndoCount()),
                                    ieuImage);
    view->Proc()->ClearAllRedo();
    view->Assign(form->VazuzAdView2->IEBitmap());
    view->Update();
    const TIEBitmap* b = view->IEBitmap();
    c->setWindowTitle(DocumentCaption(keep ? LosslessTransformFileName(name) : name, b->Width(), b->Height(), view->Zoom()));
    c->Changed = false;
    fMain.SyncTabs();
  }
}
