// This layer's side of the single-image component's video and archive
// members (imaging/io/video_archive_io.h): video files through FFmpeg, AVI
// files, and archive extraction through libarchive. The start-up installs it.
#pragma once

class TIEVideoArchiveIO;

// One for the process, without state of its own.
TIEVideoArchiveIO& IEMIOVideoArchiveIO();
