// The I/O front end's side of the container's file input and output
// (imaging/container/file_io_services.h): each call builds a short-lived
// TVazuzAdIO bound to the container, runs the request and takes back the
// outcome. The start-up installs it.
#pragma once

class TIEImageFileIO;

// One for the process, without state of its own.
TIEImageFileIO& IEFrontEndImageFileIO();
