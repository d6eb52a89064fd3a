// The start-up and shut-down steps of units that live outside the sequencer,
// called by StaticInitialization and StaticFinalization at their place in the
// order. Each is defined by its own unit; until a unit exists its step is an
// empty placeholder in startup_hooks.cpp (delete the placeholder there when
// the unit defines the step).
#pragma once

// The anti-aliased drawing layer: create and free its lock.
void IEDrawingLayerInitialization();
void IEDrawingLayerFinalization();

// The container unit: hand the built-in codecs to the file-format registry
// and build it, hand the registry's test and the container's row conversion
// down to the settings, and reset the video-file and colour-profile state; at shut-down free the colour-profile objects and
// the format registry and release the video-file library when it was started.
void IEContainerInitialization();
void IEContainerFinalization();

// The I/O front end and the codecs: build the codecs' shared tables (the
// fax coding tables), install the container's file front ends and hand the
// linked libraries' versions down to the settings; at shut-down free the
// tables.
void IECodecsInitialization();
void IECodecsFinalization();

// The processing core: build the 1-bit expansion table and the processing
// presets; at shut-down release the presets.
void IEProcessingInitialization();
void IEProcessingFinalization();

// The colour quantiser: build and free its tables.
void IEQuantizerInitialization();
void IEQuantizerFinalization();

// Release the outside libraries that were loaded (codec, vision, ImageMagick,
// language, WebP), before the settings object goes.
void IEUnloadPlugInLibraries();
