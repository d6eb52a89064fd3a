// The frame record's defaults and its stream form, with the older layouts
// that snapshots of earlier versions hold.
#include "imaging/metadata/image_info.h"

#include "imaging/metadata/metadata_stream_io.h"
#include "imaging/pixel/stream_layouts.h"
#include "platform/rtl/code_page.h"
#include "platform/rtl/streams.h"

#include <cstring>

namespace {

[[noreturn]] void ThrowReadError() { throw EReadError(String::fromLatin1("Stream read error")); }

template <typename T>
T ReadValue(TStream* Stream) {
  T value{};
  if (!ie_metadata_io::ReadLE(Stream, value)) ThrowReadError();
  return value;
}

double ReadDouble(TStream* Stream) {
  const uint64_t bits = ReadValue<uint64_t>(Stream);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void WriteDouble(TStream* Stream, double Value) {
  uint64_t bits;
  std::memcpy(&bits, &Value, sizeof bits);
  ie_metadata_io::WriteLE(Stream, bits);
}

// The caption record of snapshots up to version 7: only its text is used,
// the other values are read past.
String ReadLegacyText(TStream* Stream) {
  ReadValue<uint8_t>(Stream);
  const String text = ReadWideStringFromStream(Stream);
  ReadValue<uint8_t>(Stream);
  ReadValue<int32_t>(Stream);
  ReadValue<int32_t>(Stream);
  ReadAnsiStringFromStream(Stream);
  ReadValue<uint8_t>(Stream);
  ReadValue<uint8_t>(Stream);
  ReadValue<int32_t>(Stream);
  ReadValue<uint8_t>(Stream);
  ReadValue<uint8_t>(Stream);
  ReadValue<uint8_t>(Stream);
  return text;
}

}  // namespace

TIEImageInfo::TIEImageInfo(TObject* Parent_) : parent(Parent_) {}

TIEImageInfo::~TIEImageInfo() = default;

void TIEImageInfo::WriteIndex(TStream* Stream, int32_t Index) { ie_metadata_io::WriteLE(Stream, Index); }

int32_t TIEImageInfo::ReadIndex(TStream* Stream) { return ReadValue<int32_t>(Stream); }

void TIEImageInfo::SaveFieldsToStream(TStream* Stream) const {
  using ie_metadata_io::WriteLE;
  WriteLE(Stream, int32_t(Background));
  WriteWideStringToStream(Stream, Filename);
  WriteLE(Stream, ID);
  WriteDouble(Stream, DTime);
  WriteLE(Stream, Tag);
  WriteWideStringToStream(Stream, TopText);
  WriteWideStringToStream(Stream, InfoText);
  WriteWideStringToStream(Stream, BottomText);
  WriteLE(Stream, uint8_t(Checked ? 1 : 0));
  WriteWideStringToStream(Stream, userDict ? userDict->DumpJSON() : String());
}

void TIEImageInfo::LoadFieldsFromStream(TStream* Stream, uint8_t StreamVersion) {
  const uint8_t sv = StreamVersion;
  Background = ReadValue<int32_t>(Stream);
  Filename = sv == 1 ? AnsiToString(ReadAnsiStringFromStream(Stream)) : ReadWideStringFromStream(Stream);
  ID = ReadValue<int32_t>(Stream);
  DTime = sv < 5 ? double(ReadValue<int32_t>(Stream)) : ReadDouble(Stream);
  if (sv > 132) {
    Tag = ReadValue<int64_t>(Stream);
  } else if (sv > 5) {
    Tag = ReadValue<int32_t>(Stream);
  }
  if (sv > 7) {
    TopText = ReadWideStringFromStream(Stream);
    InfoText = ReadWideStringFromStream(Stream);
    BottomText = ReadWideStringFromStream(Stream);
  } else {
    TopText = ReadLegacyText(Stream);
    InfoText = ReadLegacyText(Stream);
    BottomText = ReadLegacyText(Stream);
  }
  if (sv > 6) Checked = ReadValue<uint8_t>(Stream) != 0;
  if (sv > 8) {
    const String json = ReadWideStringFromStream(Stream);
    if (!json.isEmpty()) {
      // A text that is no JSON object leaves the dictionary empty: the
      // frame itself is still sound.
      userDict = std::make_unique<TIEDictionary>();
      userDict->ParseJSON(json);
    }
  }
}
