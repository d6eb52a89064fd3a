// The start-up and shut-down steps of units that live outside the sequencer,
// called by StaticInitialization and StaticFinalization at their place in the
// order. Steps with nothing to do are empty.
#pragma once

// The anti-aliased drawing layer: nothing to create (it draws through a
// painter per image).
void IEDrawingLayerInitialization();
void IEDrawingLayerFinalization();

// The container unit: hand the built-in codecs to the file-format registry
// and build it, hand the registry's test and listing and the container's row
// conversion down to the settings, and reset the video-file and
// colour-profile state; at shut-down take them away again, free the
// colour-profile objects and the format registry and release the video-file
// library when it was started.
void IEContainerInitialization();
void IEContainerFinalization();

// The I/O front end and the codecs: build the codecs' shared tables (the
// fax coding tables), install the container's file front ends, the TIFF
// codec's EXIF thumbnail pages and the other services of the layers above,
// and hand the linked libraries' versions down to the settings; at shut-down
// take them away again and free the tables.
void IECodecsInitialization();
void IECodecsFinalization();

// The processing core: build the 1-bit expansion table and the processing
// presets; at shut-down release the presets.
void IEProcessingInitialization();
void IEProcessingFinalization();

// The colour quantiser: nothing to build (it makes its tables per call).
void IEQuantizerInitialization();
void IEQuantizerFinalization();

// Release the outside libraries that were loaded (codec, vision, ImageMagick,
// language, WebP), before the settings object goes.
void IEUnloadPlugInLibraries();
