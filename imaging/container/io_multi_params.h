// TIOMultiParams: one TIOParams per frame of a multi-frame container, in
// frame order. The container mirrors each structural change of its frame
// list onto it (UpdateEx) and it remembers the last such change, so that an
// owning view can replay it. An entry stays null until its set is first
// asked for; a set made behind another starts with that one's compression
// settings.
#pragma once

#include "imaging/pixel/ie_types.h"
#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class TIOParams;
class TStream;

enum TIEUpdateParamsOp : uint8_t {
  iepuNone = 0,
  iepuInsert = 1,
  iepuDelete = 2,
  iepuMove = 3,
  iepuSwap = 4,
  iepuMoveGroup = 5,
  iepuClear = 6,
  iepuAllocate = 7,
};

class TIOMultiParams : public TObject {
 public:
  TIOMultiParams();
  ~TIOMultiParams() override;
  TIOMultiParams(const TIOMultiParams&) = delete;
  TIOMultiParams& operator=(const TIOMultiParams&) = delete;

  // Entries, null ones included.
  int32_t Count() const { return int32_t(fParamsList.size()); }
  // Null outside 0..Count-1; otherwise the set, made on first request.
  TIOParams* GetParams(int32_t idx);
  TIOParams* Params(int32_t idx) { return GetParams(idx); }
  // Null entries are added until the list holds Count (a longer list stays).
  void Allocate(int32_t Count);
  // Source must be a TIOMultiParams (else EIEException "Invalid Source"):
  // the first Source->Count() sets become copies of Source's.
  void Assign(TObject* Source);
  void Clear();
  // Every set takes set 0's compression settings (and PDF settings when asked).
  void DuplicateCompressionInfo(bool IncludePDFInfo);

  // Applies Operation at Idx (ParamEx: destination, count or second index;
  // IndexGroup: the moved entries of iepuMoveGroup) and records it as the
  // last operation. Index errors raise EListError.
  void UpdateEx(TIEUpdateParamsOp Operation, int32_t Idx, int32_t ParamEx);
  void UpdateEx(TIEUpdateParamsOp Operation, int32_t Idx, int32_t ParamEx, const TIEArrayOfInteger& IndexGroup);
  // The last recorded operation; with Reset it becomes iepuNone (index,
  // extra value and group stay).
  void GetLastOperation(TIEUpdateParamsOp& Operation, int32_t& Idx, int32_t& ParamEx, bool Reset);
  const TIEArrayOfInteger& LastIndexGroup() const { return fLastIndexGroup; }

  // The parameters of every frame of an image, without its pixels, through
  // the multi-frame loader (defined beside it, in imaging/mio). The list
  // takes whatever the loader holds; the result is the loader's.
  bool Read(const String& FileName, TIOFileType Format);
  bool Read(const String& FileName, bool bUseExtension);
  bool Read(TStream* Stream, TIOFileType Format);
  bool Read(const void* Buffer, int32_t BufferSize, TIOFileType Format);

 private:
  void EnsureParams(int32_t idx);
  void MoveGroup(const TIEArrayOfInteger& IndexGroup, int32_t ParamEx);

  std::vector<std::unique_ptr<TIOParams>> fParamsList;
  TIEUpdateParamsOp fLastOperation = iepuNone;
  int32_t fLastIndex = 0;
  int32_t fLastParamEx = 0;
  TIEArrayOfInteger fLastIndexGroup;
};
