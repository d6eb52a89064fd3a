// The text form of a 3 x 3 filter, shared by the effects' text form and
// their descriptions.
#include "imaging/container/image_effect.h"

String GraphFilterToText(const TGraphFilter& Filter) {
  String s;
  for (const auto& row : Filter.Values)
    for (const int32_t v : row) s += QStringLiteral("%1/%2").arg(v).arg(Filter.Divisor);
  return s;
}
