// The one road of every format through TVazuzAdIO: the front end's
// LoadFromFile, SaveToFile and their stream forms, and every member named
// after a format (LoadFromFilePNG ...), hand a load or save to the road with
// the format's code; the road reads the format's record and runs what it
// names: the record's own step, its drawing reader, its composed frames,
// its reader by file name, or its stream reader and writer in the shared
// bodies of io_format_bodies.h with the record's options. A format without
// a codec is refused cleanly, a format an engine setting switched off with
// the setting's reason. Internal to imaging/io.
#pragma once

#include "imaging/metadata/format_registry.h"

class TVazuzAdIO;

namespace ieio {

// How the road runs a format's codec.
enum class TRoadKind : uint8_t {
  Record,         // as the format's record says
  SystemDecoder,  // as the system imaging component's format (its members)
};

// Loads Load into the component as format Code; false, with Aborting and
// LastError set, when it could not (in background mode: true once the work
// started on its thread).
bool LoadFormat(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndLoad& Load, TRoadKind Kind = TRoadKind::Record);
// Saves the component's image as format Code; failures set Aborting and
// LastError.
void SaveFormat(TVazuzAdIO& IO, TIOFileType Code, const TIEFrontEndSave& Save, TRoadKind Kind = TRoadKind::Record);

// A drawing format (record with a drawing reader) drawn into the component
// at Import's size from File (read by name when Stream is null).
bool ImportDrawing(TVazuzAdIO& IO, TIOFileType Code, const String& FileName, TStream* Stream,
                   const TIEDrawingImport& Import);

// Frame Params->ImageIndex through the record's frame reader, or through its
// reader (the count then from the record's ImageCount, no mask apart).
void ReadFrame(const TIEFormatHandler& Record, TStream* Stream, TIEBitmap* Bitmap, TIOParams* Params,
               TProgressRec& Progress, std::unique_ptr<TIEMask>& Mask, int32_t& Count,
               std::unique_ptr<TIEFrameWalk>& Walk);

}  // namespace ieio
