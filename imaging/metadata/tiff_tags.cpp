#include "imaging/metadata/tiff_tags.h"

int32_t IETiffTypeSize(int32_t Type) {
  // BYTE ASCII SHORT LONG RATIONAL SBYTE UNDEFINED SSHORT SLONG SRATIONAL
  // FLOAT DOUBLE IFD, two one-byte types, LONG8 SLONG8 IFD8.
  static constexpr int32_t kSizes[18] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 1, 1, 8, 8, 8};
  if (Type < 1 || Type > 18) return 0;
  return kSizes[Type - 1];
}
