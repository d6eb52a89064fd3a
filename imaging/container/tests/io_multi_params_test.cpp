// The per-frame parameter list: entries made on first request, the
// structural operations mirrored from the frame list, and copies.
#include "imaging/container/io_multi_params.h"

#include "imaging/metadata/io_params.h"
#include "imaging/pixel/ie_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Marks the sets A, B, C ... by their JPEG quality 1, 2, 3 ... .
void Mark(TIOMultiParams& List, int32_t Count) {
  List.UpdateEx(iepuAllocate, 0, Count);
  for (int32_t i = 0; i < Count; ++i) List.GetParams(i)->JPEG_Quality = i + 1;
}

std::string Order(TIOMultiParams& List) {
  std::string s;
  for (int32_t i = 0; i < List.Count(); ++i) s += char('A' + List.GetParams(i)->JPEG_Quality - 1);
  return s;
}

TEST(MultiParams, NewSetsTakeTheirPredecessorsCompressionSettings) {
  TIOMultiParams list;
  list.Allocate(2);
  // Set 0 is still null: set 1 has nothing to take and keeps the defaults.
  TIOParams defaults(nullptr);
  EXPECT_EQ(list.GetParams(1)->JPEG_Quality, defaults.JPEG_Quality);
  TIOMultiParams other;
  other.Allocate(2);
  other.GetParams(0)->JPEG_Quality = 42;
  EXPECT_EQ(other.GetParams(1)->JPEG_Quality, 42);
  EXPECT_EQ(other.GetParams(2), nullptr);
  EXPECT_EQ(other.GetParams(-1), nullptr);
}

TEST(MultiParams, AllocateOnlyGrows) {
  TIOMultiParams list;
  list.Allocate(3);
  EXPECT_EQ(list.Count(), 3);
  list.Allocate(5);
  list.Allocate(3);
  EXPECT_EQ(list.Count(), 5);
}

struct OperationCase {
  const char* Name;
  TIEUpdateParamsOp Op;
  int32_t Idx, ParamEx;
  TIEArrayOfInteger Group;
  const char* Expected;
};

class MultiParamsOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(MultiParamsOperations, RearrangeTheSets) {
  const OperationCase& c = GetParam();
  TIOMultiParams list;
  Mark(list, 5);  // A B C D E
  list.UpdateEx(c.Op, c.Idx, c.ParamEx, c.Group);
  // Inserted entries are new sets: they show as the letter after their predecessor's copy.
  std::string got;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TIOParams* p = list.GetParams(i);
    got += p->JPEG_Quality >= 1 && p->JPEG_Quality <= 5 ? char('A' + p->JPEG_Quality - 1) : '?';
  }
  EXPECT_EQ(got, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MultiParamsOperations,
    ::testing::Values(OperationCase{"MoveToTheEnd", iepuMove, 0, 10, {}, "BCDEA"},
                      OperationCase{"MoveInside", iepuMove, 3, 1, {}, "ADBCE"},
                      OperationCase{"MoveToItself", iepuMove, 2, 2, {}, "ABCDE"},
                      OperationCase{"MoveNegative", iepuMove, 2, -1, {}, "ABCDE"},
                      OperationCase{"Swap", iepuSwap, 0, 4, {}, "EBCDA"},
                      OperationCase{"MoveGroup", iepuMoveGroup, 0, 0, {3, 1}, "DBACE"},
                      OperationCase{"MoveGroupToTheEnd", iepuMoveGroup, 0, 5, {0, 2}, "BDEAC"},
                      OperationCase{"MoveGroupNamedTwice", iepuMoveGroup, 0, 0, {4, 4}, "EABCD"},
                      OperationCase{"Delete", iepuDelete, 1, 0, {}, "ACDE"},
                      OperationCase{"DeletePastTheEnd", iepuDelete, 9, 0, {}, "ABCDE"},
                      OperationCase{"Clear", iepuClear, 0, 0, {}, ""},
                      OperationCase{"InsertTakesThePredecessorsSettings", iepuInsert, 2, 0, {}, "ABBCDE"},
                      OperationCase{"InsertPastTheEndAppends", iepuInsert, 9, 0, {}, "ABCDEE"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MultiParams, SwapOutsideTheListRaisesTheListError) {
  TIOMultiParams list;
  Mark(list, 2);
  EXPECT_THROW(list.UpdateEx(iepuSwap, 0, 5), EListError);
  EXPECT_THROW(list.UpdateEx(iepuMoveGroup, 0, 0, {7}), EListError);
  EXPECT_EQ(Order(list), "AB");
}

TEST(MultiParams, LastOperationIsKeptUntilReset) {
  TIOMultiParams list;
  Mark(list, 3);
  list.UpdateEx(iepuMove, 2, 0);
  TIEUpdateParamsOp op;
  int32_t idx, extra;
  list.GetLastOperation(op, idx, extra, true);
  EXPECT_EQ(op, iepuMove);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(extra, 0);
  list.GetLastOperation(op, idx, extra, false);
  EXPECT_EQ(op, iepuNone);
  EXPECT_EQ(idx, 2);
  EXPECT_EQ(extra, 0);
}

TEST(MultiParams, AssignCopiesTheSourcesSetsAndKeepsTheRest) {
  TIOMultiParams source, dest;
  Mark(source, 2);
  Mark(dest, 5);
  for (int32_t i = 0; i < 5; ++i) dest.GetParams(i)->JPEG_Quality = 90;
  dest.Assign(&source);
  ASSERT_EQ(dest.Count(), 5);
  EXPECT_EQ(dest.GetParams(0)->JPEG_Quality, 1);
  EXPECT_EQ(dest.GetParams(1)->JPEG_Quality, 2);
  EXPECT_EQ(dest.GetParams(4)->JPEG_Quality, 90);
  try {
    dest.Assign(nullptr);
    FAIL();
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid Source"));
  }
}

TEST(MultiParams, DuplicateCompressionInfoSpreadsTheFirstSetsSettings) {
  TIOMultiParams list;
  Mark(list, 4);
  list.GetParams(0)->TIFF_Compression = ioTIFF_LZW;
  list.DuplicateCompressionInfo(false);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list.GetParams(i)->JPEG_Quality, 1);
    EXPECT_EQ(list.GetParams(i)->TIFF_Compression, ioTIFF_LZW);
  }
  TIOMultiParams empty;
  empty.DuplicateCompressionInfo(true);
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
