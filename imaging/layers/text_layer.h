// TIETextLayer: text in a box, with a border shape, fill, margins,
// alignment and wrapping; plain Text in the layer's font, or formatted
// RichText (RTF) laid out by a hidden rich-text editor.
#pragma once

#include "imaging/layers/layer.h"
#include "imaging/processing/drawing/text_alignment.h"
#include "imaging/layers/line_layer.h"
#include "imaging/layers/rich_text.h"

#include <memory>


class TIETextLayer : public TIELayer {
 public:
  explicit TIETextLayer(TIELayerOwner* Owner);

  const String& Text() const { return fText; }
  // A new text drops the formatted text.
  void SetText(const String& V);
  const String& RichText() const { return fRichText; }
  // The editor reads the RTF; Text becomes its plain text.
  void SetRichText(const String& V);
  bool IsFormatted() const;
  // Width and Height become what the text needs, at least 10 pixels each.
  // EnlargeOnly: the layer only grows. LengthenOnly: a wrapped text keeps
  // its width and only the height follows the text.
  void SizeToText(bool EnlargeOnly, bool LengthenOnly);
  // ".rtf" files load as formatted text, others as plain text. ".doc" and
  // ".docx" have no reader here and raise EIEException.
  void LoadTextFromFile(const String& FileName);
  // The owner view's in-place editor opened on this layer; nothing without
  // an owner.
  void ActivateEditor();
  bool EnableFormatting() const { return fEnableFormatting; }
  void SetEnableFormatting(bool V) {
    if (V != fEnableFormatting) fEnableFormatting = V, LayerChanged(true, true);
  }
  TIEShape BorderShape() const { return fBorderShape; }
  void SetBorderShape(TIEShape V) { fBorderShape = V, LayerChanged(true, true); }
  TIEAlignment Alignment() const { return fAlignment; }
  void SetAlignment(TIEAlignment V) { fAlignment = V, LayerChanged(true, true); }
  TIELayout Layout() const { return fLayout; }
  void SetLayout(TIELayout V) { fLayout = V, LayerChanged(true, true); }
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool V) { fWordWrap = V, LayerChanged(true, true); }
  bool AutoSize() const { return fAutoSize; }
  // A read-only layer gets no in-place editor.
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool V) { fReadOnly = V, LayerChanged(false, true); }
  int32_t MaxWidth() const { return fMaxWidth; }
  double BorderRotate() const { return fBorderRotate; }

  bool SupportsFeature(TIELayerFeatures Feature) const override;
  String GetDescription() const override { return fText.left(40); }
  void RenderContent(TIEBitmap& Dest, int32_t Width, int32_t Height, bool EnableAlpha, bool UseDisplayAR,
                     int32_t Purpose);
  void CopyToBitmap(TIEBitmap& Dest, int32_t CreateWidth, int32_t CreateHeight, bool EnableAlpha,
                    bool UseDisplayAR) override;

 protected:
  void SetKindDefaults() override;
  void AssignKind(const TIELayer& Source) override;
  void SwapKind(TIELayer& Other) override;
  String DefaultNameDescription() const override { return fText.left(20); }
  void WriteKindPart(TIELayerWriter& W, int32_t Version, bool MetaOnly, TIOFileType Compression) override;
  void ReadKindPart(TIELayerReader& R, int32_t Version) override;

 private:
  TIERichEdit& EnsureRichEditor();
  // The width the text wraps at, 0 for no limit.
  int32_t WrapWidth() const;
  TSize MeasurePlainText(int32_t MaxW);
  TSize MeasureRichText(int32_t MaxW);
  TIERichTextBoxParams RichBoxParams(int32_t W, int32_t H, int32_t Purpose, int32_t MaxW) const;
  void RenderRichText(TIEBitmap& Dest, int32_t W, int32_t H, bool EnableAlpha, int32_t Purpose);
  std::unique_ptr<TIERichEdit> fRichEditor;
  String fText, fRichText;
  bool fEnableFormatting = false;
  TIEShape fBorderShape = iesRectangle;
  bool fAutoSize = false, fReadOnly = false;
  TIEAlignment fAlignment = iejLeft;
  TIELayout fLayout = ielTop;
  bool fWordWrap = true;
  double fHorzMargin = 0, fVertMargin = 0;
  TIETextOverflow fTextOverflow = ieoTruncate;
  double fBorderRotate = 0;
  double fTextOffsetX = 0, fTextOffsetY = 0;
  int32_t fMaxWidth = -1;
};
