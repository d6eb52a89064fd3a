#include "imaging/metadata/tiff_tags.h"

int32_t IETiffTypeSize(int32_t Type) {
  // BYTE ASCII SHORT LONG RATIONAL SBYTE UNDEFINED SSHORT SLONG SRATIONAL
  // FLOAT DOUBLE IFD, two one-byte types, LONG8 SLONG8 IFD8.
  static constexpr int32_t kSizes[18] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 1, 1, 8, 8, 8};
  if (Type < 1 || Type > 18) return 0;
  return kSizes[Type - 1];
}

int32_t IETiffSwapUnit(int32_t Type) {
  switch (Type) {
    case 3:  // SHORT
    case 8:  // SSHORT
      return 2;
    case 4:   // LONG
    case 9:   // SLONG
    case 11:  // FLOAT
    case 5:   // RATIONAL: two 32-bit halves, each turned
    case 10:  // SRATIONAL
      return 4;
    case 12:  // DOUBLE
      return 8;
    default:
      return 1;
  }
}
