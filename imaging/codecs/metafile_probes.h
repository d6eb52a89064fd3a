// Recognition of Windows metafiles (WMF, with or without the placeable
// header) and enhanced metafiles (EMF). Drawing them is the front end's.
#pragma once

class TStream;

// Both leave the stream position where it was.
bool ProbeWMFStream(TStream* Stream);
bool ProbeEMFStream(TStream* Stream);
