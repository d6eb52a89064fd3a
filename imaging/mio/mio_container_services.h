// The multi-frame front end's side of the container's file input and output
// (imaging/container/file_io_services.h). The start-up installs it.
#pragma once

class TIEMultiFrameFileIO;

// One for the process, without state of its own.
TIEMultiFrameFileIO& IEMIOMultiFrameFileIO();
