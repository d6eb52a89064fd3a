// TIEUndoStore: the undo (or redo) stack of one processing object. An entry
// is an object the processing object made (an image copy, a stream) and a
// small record about it. Entry 0 is the oldest, Count()-1 the newest. The
// store owns the objects; every getter and setter takes any index and gives
// a default (or does nothing) outside 0 .. Count()-1.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

// What an undo snapshot holds (ordinals are stored).
enum TIEUndoSource : uint8_t {
  ieuUnknown = 0,
  ieuImage = 1,
  ieuSelection = 2,
  ieuObject = 3,
  ieuLayer = 4,
  ieuFullLayer = 5,
  ieuObjectsAndLayers = 6,
};

struct TIEUndoStoreInfo {
  String Caption;
  TIEUndoSource Source = ieuUnknown;
  int32_t Operation = 0;
  int32_t MViewIndex = -1;
  int32_t LayerIndex = -1;
};

class TIEUndoStore : public TObject {
 public:
  TIEUndoStore() = default;
  ~TIEUndoStore() override;
  TIEUndoStore(const TIEUndoStore&) = delete;
  TIEUndoStore& operator=(const TIEUndoStore&) = delete;

  int32_t Count() const { return int32_t(fEntries.size()); }
  // Appends Obj (may be null) with an empty caption and LayerIndex -1.
  void Add(std::unique_ptr<TObject> Obj, TIEUndoSource Source, int32_t Operation, int32_t MViewIndex);
  // Frees every object, oldest first, and empties the store.
  void ClearAll();
  // Removes entry idx and frees its object.
  void ClearAt(int32_t idx);
  // Removes entry idx and hands its object to the caller (null outside).
  std::unique_ptr<TObject> TakeAt(int32_t idx);

  // Hands entry idx's object to the caller; the entry stays, holding none.
  std::unique_ptr<TObject> TakeObject(int32_t idx);

  TObject* UndoObjects(int32_t index) const;
  String Captions(int32_t index) const;
  void SetCaptions(int32_t index, const String& Value);
  TIEUndoSource UndoSources(int32_t index) const;
  int32_t UndoOperations(int32_t index) const;
  void SetUndoOperations(int32_t index, int32_t Value);
  int32_t MViewIndexes(int32_t index) const;
  void SetMViewIndexes(int32_t index, int32_t Value);
  int32_t LayerIndexes(int32_t index) const;
  void SetLayerIndexes(int32_t index, int32_t Value);
  // UndoIndex is MViewIndex when it is 0 or more, else LayerIndex.
  void GetInfo(int32_t Idx, TIEUndoSource& UndoSource, int32_t& UndoOperation, String& UndoCaption,
               int32_t& UndoIndex) const;

 private:
  struct Entry {
    std::unique_ptr<TObject> Object;
    TIEUndoStoreInfo Info;
  };
  bool InRange(int32_t i) const { return i >= 0 && i < Count(); }

  std::vector<Entry> fEntries;
};
