// The caption of an Editor document window: its name (the file's full path,
// or "New" and a number), " - (", width, " x ", height, ")", " @ ", the zoom
// in whole percent left-aligned in three characters, and " %". Commands that
// need the document's file read the name back from the caption; writing and
// reading split at the same place, the last " - (", so a path that holds
// " - (" itself keeps its whole name.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>

inline const String CaptionNameEnd = QStringLiteral(" - (");

String DocumentCaption(const String& Name, int32_t Width, int32_t Height, double Zoom);
// The name part of Caption, blanks around it removed; the whole caption
// when it holds no " - (".
String DocumentNameOf(const String& Caption);
// Caption with its size and zoom part renewed and its name kept.
String RenewedCaption(const String& Caption, int32_t Width, int32_t Height, double Zoom);
