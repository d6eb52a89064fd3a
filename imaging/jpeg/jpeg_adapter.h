// The JPEG codec object that the JPEG reader, writer and lossless transform
// drive: TIEGenericJPEG mirrors one codec-library call per operation, and
// TIELibJPEG implements them over libjpeg (IJG version 62 interface).
//
// Every fatal library error leaves the library call through the error
// manager's jump buffer and reaches the caller as EIEException with the
// library's message; the library never ends the process. Warnings on corrupt
// data are counted (GetNumWarnings, GetErrMsgCode); a stream that produces an
// unreasonable number of warnings, or of progressive scans, is stopped with
// an error instead of running on for ever.
//
// Call orders (see the reader, writer and transform for the values):
//   reading:   Decomp_AllocDecompStruct, CreateErrorManager,
//              Decomp_SetErrorManager, Decomp_CreateDecompress, [tables:
//              Decomp_SetupReadStream + Decomp_ReadHeader(false)],
//              Decomp_SetupReadStream, Decomp_SaveMarkers..., Decomp_ReadHeader(true),
//              setters, Decomp_StartDecompress, Decomp_ReadScanlines...,
//              Decomp_FinishDecompress, then the Free/Destroy calls;
//   writing:   Comp_AllocCompStruct, CreateErrorManager, Comp_SetErrorManager,
//              Comp_CreateCompress, Comp_SetupWriteStream, settings,
//              Comp_StartCompress, Comp_WriteMarker..., Comp_WriteScanlines...,
//              Comp_FinishCompress, then the Free/Destroy calls;
//   transform: both structures on one object with one error manager.
//
// The streams handed to Decomp_SetupReadStream / Comp_SetupWriteStream are
// borrowed; they must outlive the codec object's use of them. Reading stops
// at the end of the stream (the library then sees an end-of-image marker and
// warns); a short write raises.
#pragma once

#include <cstdint>
#include <memory>

class TStream;

// Working memory libjpeg may take for whole-image buffers (the coefficients
// of progressive and multi-scan images); beyond it the library fails instead
// of exhausting memory, and the reader says so with this figure.
constexpr int64_t kJpegLibraryMaxMemory = int64_t(1) << 30;

enum IEJ_COLOR_SPACE : uint8_t { IEJCS_UNKNOWN, IEJCS_GRAYSCALE, IEJCS_RGB, IEJCS_YCbCr, IEJCS_CMYK, IEJCS_YCCK };
enum IEJ_DCT_METHOD : uint8_t { IEJDCT_ISLOW, IEJDCT_IFAST, IEJDCT_FLOAT };

// The abstract codec: 76 operations in slot order.
class TIEGenericJPEG {
 public:
  virtual ~TIEGenericJPEG() = default;

  // ---- Slots 0-7: structures and error manager ----
  virtual void Decomp_AllocDecompStruct() = 0;
  virtual void Decomp_FreeDecompStruct() = 0;
  // aborting is kept for the interface; the library never sees it.
  virtual void CreateErrorManager(bool* aborting) = 0;
  virtual void FreeErrorManager() = 0;
  virtual void Decomp_SetErrorManager() = 0;
  virtual void DisableAbortings() = 0;
  virtual int32_t GetNumWarnings() = 0;
  // The message code of the last warning (libjpeg's J_MESSAGE_CODE).
  virtual int32_t GetErrMsgCode() = 0;

  // ---- Slots 8-14: decompression set-up ----
  virtual void Decomp_CreateDecompress() = 0;
  virtual void Decomp_DestroyDecompress() = 0;
  virtual void Decomp_SetupReadStream(TStream* stream, bool* aborting) = 0;
  virtual void Decomp_CleanupReadStream() = 0;
  // requireImage false reads an abbreviated tables-only stream.
  virtual void Decomp_ReadHeader(bool requireImage) = 0;
  virtual void Decomp_SaveMarkers(int32_t markerCode, uint32_t lengthLimit) = 0;
  virtual void Decomp_StartDecompress() = 0;

  // ---- Slots 15-20: output ----
  virtual int32_t Decomp_GetOutputWidth() = 0;
  virtual int32_t Decomp_GetOutputHeight() = 0;
  virtual int32_t Decomp_GetOutputComponents() = 0;
  virtual int32_t Decomp_GetOutputScanline() = 0;
  // scanlines: an array of max_lines row pointers; returns the rows read.
  virtual uint32_t Decomp_ReadScanlines(uint8_t** scanlines, uint32_t max_lines) = 0;
  virtual void Decomp_FinishDecompress() = 0;

  // ---- Slots 21-31: header values and decoding choices ----
  virtual void Decomp_SetOutColorSpace(IEJ_COLOR_SPACE Value) = 0;
  virtual IEJ_COLOR_SPACE Decomp_GetOutColorSpace() = 0;
  virtual IEJ_COLOR_SPACE Decomp_GetJpegColorSpace() = 0;
  virtual void Decomp_SetDCTMethod(IEJ_DCT_METHOD Value) = 0;
  virtual uint8_t Decomp_GetDensityUnit() = 0;
  virtual uint16_t Decomp_GetXDensity() = 0;
  virtual uint16_t Decomp_GetYDensity() = 0;
  virtual bool Decomp_GetProgressiveMode() = 0;
  virtual uint32_t Decomp_GetImageWidth() = 0;
  virtual uint32_t Decomp_GetImageHeight() = 0;
  // Output scale num/den; 1/1, 1/2, 1/4 and 1/8 are the ones used.
  virtual void Decomp_SetScale(uint32_t num, uint32_t den) = 0;

  // ---- Slots 32-37: walking the saved markers ----
  virtual void Decomp_GetMarkerList() = 0;
  virtual uint8_t GetMarkerID() = 0;
  virtual const uint8_t* GetMarkerData() = 0;
  virtual uint32_t GetMarkerLength() = 0;
  virtual void GetMarkerNext() = 0;
  virtual bool HasMarkers() = 0;

  // ---- Slots 38-44: compression set-up ----
  virtual void Comp_AllocCompStruct() = 0;
  virtual void Comp_FreeCompStruct() = 0;
  virtual void Comp_SetErrorManager() = 0;
  virtual void Comp_CreateCompress() = 0;
  virtual void Comp_DestroyCompress() = 0;
  virtual void Comp_SetupWriteStream(TStream* stream, bool* aborting) = 0;
  virtual void Comp_CleanupWriteStream() = 0;

  // ---- Slots 45-56: compression parameters ----
  virtual void Comp_SetImageWidth(int32_t Value) = 0;
  virtual void Comp_SetImageHeight(int32_t Value) = 0;
  virtual void Comp_SetInputComponents(int32_t Value) = 0;
  virtual void Comp_SetInColorSpace(IEJ_COLOR_SPACE Value) = 0;
  virtual void Comp_SetColorSpace(IEJ_COLOR_SPACE Value) = 0;
  virtual void Comp_SetDefaults() = 0;
  virtual void Comp_SetDensityUnit(uint8_t Value) = 0;
  virtual void Comp_SetXDensity(uint16_t Value) = 0;
  virtual void Comp_SetYDensity(uint16_t Value) = 0;
  virtual void Comp_SetDCTMethod(IEJ_DCT_METHOD Value) = 0;
  virtual void Comp_SetOptimizeCoding(bool Value) = 0;
  virtual void Comp_SetSmoothingFactor(int32_t Value) = 0;

  // ---- Slots 57-65: compressing ----
  virtual void Comp_SetQuality(int32_t quality, bool baseline) = 0;
  virtual void Comp_SetSampleFactor(int32_t componentIndex, int32_t H, int32_t V) = 0;
  virtual void Comp_SetWriteJFIFHeader(bool Value) = 0;
  virtual void Comp_SimpleProgression() = 0;
  virtual void Comp_StartCompress(bool writeAllTables) = 0;
  // Writes one marker segment; a payload above 65533 bytes raises.
  virtual void Comp_WriteMarker(int32_t markerID, const void* markerPtr, uint32_t markerLength) = 0;
  virtual uint32_t Comp_GetNextScanlineIndex() = 0;
  virtual uint32_t Comp_WriteScanlines(uint8_t** scanlines, uint32_t maxLines) = 0;
  virtual void Comp_FinishCompress() = 0;

  // ---- Slots 66-75: lossless transform ----
  // Order: CreateTransformOption, JCopyMarkersSetup, Decomp_ReadHeader,
  // JTransformRequestWorkspace, ReadCoefficients, CopyCritialParameters,
  // JTransformAdjustParameters, WriteCoefficients, JCopyMarkersExecute,
  // JTransformExecuteTransformation, Comp_FinishCompress. The blocks are
  // rearranged while Comp_FinishCompress writes them, so a fault in the
  // source's layout is raised there.
  // option: 0 no extra markers, 1 comments only, 2 all of them.
  virtual void JCopyMarkersSetup(int32_t option) = 0;
  // transform: 0 none, 1 crop, 2 mirror left-right, 3 mirror top-bottom,
  // 4 transpose, 5 transverse, 6 rotate 90, 7 rotate 180, 8 rotate 270
  // (clockwise); the crop window in pixels (used by transform 1; it must lie
  // inside the image and grows left and up to the block grid). With trim,
  // partial edge blocks that a mirror cannot move are dropped; without it
  // they stay unmirrored. forceGrayscale keeps only the luminance of a
  // YCbCr image.
  virtual void CreateTransformOption(int32_t transform, bool trim, bool forceGrayscale, uint32_t xoffs,
                                     uint32_t yoffs, uint32_t newWidth, uint32_t newHeight) = 0;
  virtual void FreeTransformOption() = 0;
  virtual void JTransformRequestWorkspace() = 0;
  // The source coefficient arrays (jvirt_barray_ptr*), owned by the library.
  virtual void* ReadCoefficients() = 0;
  virtual void CopyCritialParameters() = 0;
  virtual void* JTransformAdjustParameters(void* sourceCoefArrays) = 0;
  virtual void WriteCoefficients(void* destCoefArrays) = 0;
  virtual void JCopyMarkersExecute(int32_t copyOption) = 0;
  virtual void JTransformExecuteTransformation(void* sourceCoefArrays) = 0;

  // ---- Beyond the slots: the stored colour space where the stream is silent ----
  // Whether the header read carried a JFIF or Adobe marker, which state how
  // the samples are coded; without one the colour space is the library's
  // guess from the component identifiers.
  virtual bool Decomp_ColorSpaceMarked() = 0;
  // Sets how the samples are coded, for a caller that knows it from outside
  // the stream; before Decomp_StartDecompress.
  virtual void Decomp_SetJpegColorSpace(IEJ_COLOR_SPACE Value) = 0;
};

// The codec over libjpeg. Library state lives in a private context. Colour
// rows of the decompressor with output IEJCS_RGB come blue first (the
// container's byte order), whatever the JPEG colour space.
class TIELibJPEG : public TIEGenericJPEG {
 public:
  TIELibJPEG();
  ~TIELibJPEG() override;
  TIELibJPEG(const TIELibJPEG&) = delete;
  TIELibJPEG& operator=(const TIELibJPEG&) = delete;

  void Decomp_AllocDecompStruct() override;
  void Decomp_FreeDecompStruct() override;
  void CreateErrorManager(bool* aborting) override;
  void FreeErrorManager() override;
  void Decomp_SetErrorManager() override;
  void DisableAbortings() override;
  int32_t GetNumWarnings() override;
  int32_t GetErrMsgCode() override;

  void Decomp_CreateDecompress() override;
  void Decomp_DestroyDecompress() override;
  void Decomp_SetupReadStream(TStream* stream, bool* aborting) override;
  void Decomp_CleanupReadStream() override;
  void Decomp_ReadHeader(bool requireImage) override;
  void Decomp_SaveMarkers(int32_t markerCode, uint32_t lengthLimit) override;
  void Decomp_StartDecompress() override;

  int32_t Decomp_GetOutputWidth() override;
  int32_t Decomp_GetOutputHeight() override;
  int32_t Decomp_GetOutputComponents() override;
  int32_t Decomp_GetOutputScanline() override;
  uint32_t Decomp_ReadScanlines(uint8_t** scanlines, uint32_t max_lines) override;
  void Decomp_FinishDecompress() override;

  void Decomp_SetOutColorSpace(IEJ_COLOR_SPACE Value) override;
  IEJ_COLOR_SPACE Decomp_GetOutColorSpace() override;
  IEJ_COLOR_SPACE Decomp_GetJpegColorSpace() override;
  bool Decomp_ColorSpaceMarked() override;
  void Decomp_SetJpegColorSpace(IEJ_COLOR_SPACE Value) override;
  void Decomp_SetDCTMethod(IEJ_DCT_METHOD Value) override;
  uint8_t Decomp_GetDensityUnit() override;
  uint16_t Decomp_GetXDensity() override;
  uint16_t Decomp_GetYDensity() override;
  bool Decomp_GetProgressiveMode() override;
  uint32_t Decomp_GetImageWidth() override;
  uint32_t Decomp_GetImageHeight() override;
  void Decomp_SetScale(uint32_t num, uint32_t den) override;

  void Decomp_GetMarkerList() override;
  uint8_t GetMarkerID() override;
  const uint8_t* GetMarkerData() override;
  uint32_t GetMarkerLength() override;
  void GetMarkerNext() override;
  bool HasMarkers() override;

  void Comp_AllocCompStruct() override;
  void Comp_FreeCompStruct() override;
  void Comp_SetErrorManager() override;
  void Comp_CreateCompress() override;
  void Comp_DestroyCompress() override;
  void Comp_SetupWriteStream(TStream* stream, bool* aborting) override;
  void Comp_CleanupWriteStream() override;

  void Comp_SetImageWidth(int32_t Value) override;
  void Comp_SetImageHeight(int32_t Value) override;
  void Comp_SetInputComponents(int32_t Value) override;
  void Comp_SetInColorSpace(IEJ_COLOR_SPACE Value) override;
  void Comp_SetColorSpace(IEJ_COLOR_SPACE Value) override;
  void Comp_SetDefaults() override;
  void Comp_SetDensityUnit(uint8_t Value) override;
  void Comp_SetXDensity(uint16_t Value) override;
  void Comp_SetYDensity(uint16_t Value) override;
  void Comp_SetDCTMethod(IEJ_DCT_METHOD Value) override;
  void Comp_SetOptimizeCoding(bool Value) override;
  void Comp_SetSmoothingFactor(int32_t Value) override;

  void Comp_SetQuality(int32_t quality, bool baseline) override;
  void Comp_SetSampleFactor(int32_t componentIndex, int32_t H, int32_t V) override;
  void Comp_SetWriteJFIFHeader(bool Value) override;
  void Comp_SimpleProgression() override;
  void Comp_StartCompress(bool writeAllTables) override;
  void Comp_WriteMarker(int32_t markerID, const void* markerPtr, uint32_t markerLength) override;
  uint32_t Comp_GetNextScanlineIndex() override;
  uint32_t Comp_WriteScanlines(uint8_t** scanlines, uint32_t maxLines) override;
  void Comp_FinishCompress() override;

  void JCopyMarkersSetup(int32_t option) override;
  void CreateTransformOption(int32_t transform, bool trim, bool forceGrayscale, uint32_t xoffs, uint32_t yoffs,
                             uint32_t newWidth, uint32_t newHeight) override;
  void FreeTransformOption() override;
  void JTransformRequestWorkspace() override;
  void* ReadCoefficients() override;
  void CopyCritialParameters() override;
  void* JTransformAdjustParameters(void* sourceCoefArrays) override;
  void WriteCoefficients(void* destCoefArrays) override;
  void JCopyMarkersExecute(int32_t copyOption) override;
  void JTransformExecuteTransformation(void* sourceCoefArrays) override;

  // Rows handed to the compressor as IEJCS_RGB are blue first (the
  // container's order) instead of red first; set before Comp_SetInColorSpace.
  void Comp_SetBlueFirstInput(bool Value);

  struct TContext;  // the library's objects, private to the adapter

 private:
  std::unique_ptr<TContext> fContext;
};

// Whether a native (platform) JPEG codec has been plugged in. Nothing in the
// system plugs one in, so the answer is always false and every JPEG read,
// write and transform uses TIELibJPEG.
bool NativeJPEGAvailable();
