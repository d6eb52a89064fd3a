// TGraphic, the base of every picture object that can be drawn on a canvas
// and read from or written to a stream, and TPicture, which holds one
// graphic and picks its class from a file name's extension.
#pragma once

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TCanvas;
class TStream;
class TBitmap;

class TGraphic;
// A factory standing for a graphic class; its address identifies the class.
using TGraphicClass = std::unique_ptr<TGraphic> (*)();

class EInvalidGraphic : public Exception { using Exception::Exception; };
class TGraphic;
// A factory standing for a graphic class; its address identifies the class.
using TGraphicClass = std::unique_ptr<TGraphic> (*)();

class EInvalidGraphicOperation : public Exception { using Exception::Exception; };

class TGraphic : public TObject {
 public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;
  ~TGraphic() override = default;

  // Copies Source into this graphic; the base accepts nothing and raises
  // EConvertError, as an assignment between unrelated classes does.
  virtual void Assign(const TGraphic* Source);
  // Puts this graphic into Dest; the base raises EConvertError.
  virtual void AssignTo(TGraphic* Dest) const;

  // Draws the graphic stretched over Rect of the canvas (what
  // TCanvas::Draw and TCanvas::StretchDraw call).
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;

  virtual bool Empty() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;

  virtual void LoadFromStream(TStream* Stream) = 0;
  virtual void SaveToStream(TStream* Stream) = 0;
  // Whole files; saving replaces the file only once it is completely written.
  void LoadFromFile(const String& FileName);
  void SaveToFile(const String& FileName);

  // The form-file property form: the base writes and reads the plain stream.
  virtual void ReadData(TStream* Stream) { LoadFromStream(Stream); }
  virtual void WriteData(TStream* Stream) { SaveToStream(Stream); }

  // Clipboard exchange in one format number with its bytes; the base
  // takes and gives nothing.
  virtual void LoadFromClipboardFormat(uint16_t AFormat, const std::vector<uint8_t>& AData);
  virtual void SaveToClipboardFormat(uint16_t& AFormat, std::vector<uint8_t>& AData);

  // The factory of this object's class (so a picture can copy it); nullptr
  // for a class that registers none.
  virtual TGraphicClass ClassType() const { return nullptr; }

  bool Modified() const { return fModified; }
  void SetModified(bool Value) { fModified = Value; }
  // Fired by Changed: after size, format, palette, pixels drawn through the
  // canvas, assignment and loading.
  TNotifyEvent OnChange;

 protected:
  void Changed();

 private:
  bool fModified = false;
};

template <class T>
std::unique_ptr<TGraphic> CreateGraphicOf() {
  return std::make_unique<T>();
}

// Holds at most one graphic, owned. Loading picks the class registered for
// the file's extension (case-insensitive, without the dot); "bmp" is TBitmap.
class TPicture : public TObject {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture() override;

  TGraphic* Graphic() const { return fGraphic.get(); }
  // Takes ownership; nullptr empties the picture.
  void SetGraphic(std::unique_ptr<TGraphic> Value);
  // The graphic as a TBitmap: a picture holding anything else is emptied
  // and given a new, empty bitmap.
  TBitmap* Bitmap();

  int32_t Width() const;
  int32_t Height() const;

  // Raises EInvalidGraphic "Unknown picture file extension (.xyz)" when no
  // class is registered for the extension, and whatever the graphic's
  // loader raises; the picture keeps its old graphic on failure.
  void LoadFromFile(const String& FileName);
  // Raises EInvalidGraphicOperation when the picture is empty.
  void SaveToFile(const String& FileName);
  void Assign(const TPicture* Source);

  static void RegisterFileFormat(const String& AExtension, const String& ADescription, TGraphicClass AGraphicClass);
  // The class registered for an extension (with or without the dot), or nullptr.
  static TGraphicClass GraphicClassOf(const String& AExtension);
  static String FileFormatDescription(const String& AExtension);

  // Fired when the graphic is replaced and whenever the graphic held changes.
  TNotifyEvent OnChange;

 private:
  std::unique_ptr<TGraphic> fGraphic;
};
