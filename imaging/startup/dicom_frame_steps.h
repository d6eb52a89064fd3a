// The multi-frame front end's DICOM save: every frame of the container (or
// of the selection) into one file, one data set with a frame per image.
#pragma once

struct TIEFormatHandler;

// Sets the handler's multi-frame save steps to the DICOM frame writer.
void IEAddDicomFrameSaveSteps(TIEFormatHandler& Handler);
