// TIEImageEffectsList: the effects chain of an image, an ordered list of
// stored effects shown on the image while a copy of the unprocessed image
// (the base copy) is kept, so effects can be added, edited, switched off or
// removed and applied for good on request. A chain without owner is a plain
// list that can be saved, loaded and described. Stored as "IECHAIN".
//
// The pixels are changed by the processing object's previews application,
// which the start-up hands down (IESetEffectsChainOperations); the chain
// itself knows no image operation.
#pragma once

#include "imaging/container/image_effect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIEBitmap;
class TIEImageEffectsList;

// Applies the enabled items MinIndex .. MaxIndex (-1: to the last) of Chain
// to Bitmap, in order.
using TIEEffectsChainApplier =
    std::function<void(TIEBitmap* Bitmap, TIEImageEffectsList& Chain, int32_t MinIndex, int32_t MaxIndex)>;
// Runs the processing object's previews dialog on Bitmap for Effect, offering
// the operations of Effects; the dialog fills Effect with the user's choice.
// True when the user confirmed.
using TIEEffectsChainPreviews = std::function<bool(TIEBitmap* Bitmap, TIEImageEffect& Effect, TPreviewEffects Effects)>;

// Keeps Image (the picture to go back to) as an image undo step with
// Caption and Operation in the undo store of the processing object of the
// view that shows Bitmap, when that object takes undo steps automatically;
// nothing for a bitmap no view shows.
using TIEEffectsChainUndo =
    std::function<void(TIEBitmap* Bitmap, const String& Caption, int32_t Operation, TIEBitmap* Image)>;

// The image operations a chain runs are the image processing layer's, which
// the start-up hands down. Without Apply, an update that has effects to
// apply raises "The effects application is not available"; without
// Previews, the dialog forms of Insert and Edit raise "The previews dialog
// is not available"; without SaveUndo, applying the chain of a bitmap that
// has an owner raises "The effects undo is not available".
struct TIEEffectsChainOperations {
  TIEEffectsChainApplier Apply;
  TIEEffectsChainPreviews Previews;
  TIEEffectsChainUndo SaveUndo;
};

// The undo step Apply keeps of the picture before the effects.
constexpr int32_t kIEApplyEffectsOperation = 136;
// Empty operations take them away again.
void IESetEffectsChainOperations(TIEEffectsChainOperations Operations);

// The most items an "IECHAIN" stream may hold.
constexpr int32_t kMaxEffectsChainItems = 100000;

class TIEImageEffectsList : public TObject {
 public:
  // Owner is nil or the TIEBitmap the chain belongs to (not owned); a chain
  // with an owner starts disabled.
  explicit TIEImageEffectsList(TObject* Owner);
  ~TIEImageEffectsList() override;
  TIEImageEffectsList(const TIEImageEffectsList&) = delete;
  TIEImageEffectsList& operator=(const TIEImageEffectsList&) = delete;

  int32_t Count() const { return int32_t(fItems.size()); }
  bool Enabled() const { return fEnabled; }
  // Enabling takes the owner's image as the base copy; disabling clears the
  // chain (the image returns to the base copy).
  void SetEnabled(bool Value);

  // The owner's image back to the base copy (when there were effects), the
  // list emptied, the owner notified.
  void Clear();
  // On an enabled chain: empties the list without touching the image. With
  // FreeOriginal the base copy is dropped and the chain disabled; without,
  // the owner's current image becomes the base copy.
  void ResetChain(bool FreeOriginal);
  // EListError for an index outside the list.
  void Delete(int32_t Index);

  int32_t Add(const TIEImageEffect& v);
  int32_t Add(TPreviewEffect Operation);
  // EIEException "Invalid Effect Value" for a text that is no effect.
  int32_t Add(const String& EffectAsStr);
  // Index below 0 means at the end. The chain keeps a copy.
  void Insert(int32_t Index, const TIEImageEffect& v);
  void Insert(int32_t Index, TPreviewEffect Operation);
  void Insert(int32_t Index, const String& EffectAsStr);
  // A new effect chosen in the previews dialog among Effects, inserted at
  // Index (below 0: at the end); its index, or -1 when the user cancelled.
  // EIEException "Bitmap not assigned" with neither owner nor base copy.
  int32_t Insert(int32_t Index, TPreviewEffects Effects);
  int32_t Add(TPreviewEffects Effects) { return Insert(-1, Effects); }
  // Edits the item in the previews dialog, previewed on the image as it
  // stands just before that item. True when the user confirmed.
  // EIEException "Index out of bounds (<n>)" or "Bitmap not assigned".
  bool Edit(int32_t Index);

  // The item (EListError outside the list); its index becomes the current one.
  TIEImageEffect* GetItem(int64_t Index);
  // The chain takes v (owned from now) in place of the item at Index.
  void SetItem(int64_t Index, std::unique_ptr<TIEImageEffect> v);
  // EIEException "Current Item is invalid" on an empty chain.
  TIEImageEffect* CurrentItem();
  int32_t CurrentItemIndex() const { return fCurrentItemIndex; }

  int32_t EffectToIndex(TPreviewEffect Operation);
  int32_t EffectToIndex(TPreviewEffect Operation, const String& CheckProperty, const String& PropValue);
  int32_t EffectToIndex(TPreviewEffect Operation, const String& CheckProperty, int32_t PropValue);
  int32_t EffectToIndex(TPreviewEffect Operation, const String& CheckProperty, bool PropValue);

  // The display forms of the enabled items joined by Delimiter (", " when empty).
  String Description(const String& Delimiter = String());

  // Brings the owner's image up to date: only a new last item is applied
  // on the image as it stands; any other change rebuilds from the base copy.
  void Update(bool FullUpdate);
  // Makes the effects part of the image: the chain stays enabled and empty,
  // the applied image its new base copy. The picture before the effects
  // stays as an "Apply Effects" undo step of the processing object of the
  // view that shows the image, when that one takes undo steps
  // automatically. EIEException "Cannot apply unless attached to a
  // TIEBitmap" or "Effects Chain is not active".
  void Apply();
  void Apply(const String& EffectAsStr);

  // "IECHAIN": the magic, version 13600, the count, the records, 42. Loading
  // checks the whole stream before the list changes: a damaged stream raises
  // EIEException and leaves the chain (items and image) as it was.
  void SaveToStream(TStream* Stream);
  void LoadFromStream(TStream* Stream, bool Append = false);
  void SaveToFile(const String& FileName);
  void LoadFromFile(const String& FileName, bool Append = false);
  void Assign(TIEImageEffectsList& Source, bool Append = false);

  // The base copy, created empty on first use.
  TIEBitmap* OriginalBitmap();

 private:
  enum class State { Rebuild, Append, Unchanged };
  State ChainState();
  void RefreshHashes();
  void NotifyOwner();
  void CopyBaseToOwner();

  std::vector<std::unique_ptr<TIEImageEffect>> fItems;
  bool fEnabled = false;
  int32_t fCurrentItemIndex = -1;
  TIEBitmap* fOwner = nullptr;
  std::unique_ptr<TIEBitmap> fOriginalBitmap;
  bool fChanged = false;
  std::vector<uint32_t> fCurrentState;
  bool fIgnoreChange = false;
};
