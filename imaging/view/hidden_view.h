// A view without a window, for code that needs a view only as an I/O object:
// it reads parameters, loads or saves a file, injects metadata. It owns a
// bitmap and a TVazuzAdIO bound to itself, with the view's I/O face, and
// paints nothing. Having no window, it may be called from the component's
// background threads, so its I/O runs as it would without a view.
#pragma once

#include "imaging/container/ie_bitmap.h"
#include "imaging/io/vazuzad_io.h"

#include <memory>
#include <mutex>
#include <set>

class TIEHiddenView : public TObject, public TIEIOView {
 public:
  TIEHiddenView();
  // Waits for the component's background work and tells every subscribed
  // component that the view goes away.
  ~TIEHiddenView() override;
  TIEHiddenView(const TIEHiddenView&) = delete;
  TIEHiddenView& operator=(const TIEHiddenView&) = delete;

  TIEBitmap* IEBitmap() const { return fBitmap.get(); }
  TVazuzAdIO* IO() const { return fIO.get(); }
  bool IsEmpty() const { return fBitmap->IsEmpty(); }
  void Blank() { fBitmap->Clear(); }
  // Nothing to show: the name is kept for code written against a view.
  void Update() {}
  bool Modified() const { return fModified; }

  // ---- TIEIOView ----
  TIEBitmap* GetIEBitmap() override { return fBitmap.get(); }
  TColor Background() const override { return fBackground; }
  void SetBackground(TColor Value) override { fBackground = Value; }
  void IOUpdate() override {}
  void IONotify(TIEIOWorkType) override {}
  void SetProgressTask(TIETask) override {}
  bool HasParentWindow() const override { return false; }
  // Never needed without a window; handled at once when it comes.
  void PostIOMessage(uint32_t Msg, intptr_t WParam) override;
  void SetModified(bool Value) override { fModified = Value; }
  void AddBitmapChangeHandler(TVazuzAdIO* IO) override;
  void RemoveBitmapChangeHandler(TVazuzAdIO* IO) override;

 private:
  std::unique_ptr<TIEBitmap> fBitmap;
  std::unique_ptr<TVazuzAdIO> fIO;
  std::mutex fHandlersMutex;
  std::set<TVazuzAdIO*> fHandlers;
  TColor fBackground = clWhite;
  bool fModified = false;
};
