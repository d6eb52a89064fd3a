// Codes of the TIFF tags the codec handles by name, and the sizes of the
// field types. Every reader, writer and
// editor of directories takes them from here, so that they all agree on what
// a page's strips, sub-directories and metadata blocks are.
#pragma once

#include <cstdint>

// Bytes per value of TIFF field type Type (1..18); 0 for any other type.
int32_t IETiffTypeSize(int32_t Type);
// Bytes of the unit a value of type Type turns as when the byte order
// changes: 2 for SHORT and SSHORT; 4 for LONG, SLONG, FLOAT and each half of
// a RATIONAL or SRATIONAL; 8 for DOUBLE; 1 for bytes, text and unknown types,
// which do not turn.
int32_t IETiffSwapUnit(int32_t Type);

// ---- Image structure ----
constexpr uint16_t kTagNewSubfileType = 254;
constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;  // PhotometricInterpretation
constexpr uint16_t kTagFillOrder = 266;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTagPlanarConfiguration = 284;
constexpr uint16_t kTagXPosition = 286;
constexpr uint16_t kTagYPosition = 287;
constexpr uint16_t kTagT4Options = 292;
constexpr uint16_t kTagT6Options = 293;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr uint16_t kTagPageNumber = 297;
constexpr uint16_t kTagTransferFunction = 301;
constexpr uint16_t kTagPredictor = 317;
constexpr uint16_t kTagWhitePoint = 318;
constexpr uint16_t kTagPrimaryChromaticities = 319;
constexpr uint16_t kTagColorMap = 320;
constexpr uint16_t kTagTileWidth = 322;
constexpr uint16_t kTagTileLength = 323;
constexpr uint16_t kTagTileOffsets = 324;
constexpr uint16_t kTagTileByteCounts = 325;
constexpr uint16_t kTagCleanFaxData = 327;
constexpr uint16_t kTagExtraSamples = 338;
constexpr uint16_t kTagSampleFormat = 339;
constexpr uint16_t kTagYCbCrCoefficients = 529;
constexpr uint16_t kTagYCbCrSubSampling = 530;
constexpr uint16_t kTagYCbCrPositioning = 531;
constexpr uint16_t kTagReferenceBlackWhite = 532;

// ---- Texts ----
constexpr uint16_t kTagDocumentName = 269;
constexpr uint16_t kTagImageDescription = 270;
constexpr uint16_t kTagMake = 271;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagPageName = 285;
constexpr uint16_t kTagSoftware = 305;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagArtist = 315;
constexpr uint16_t kTagCopyright = 33432;

// ---- JPEG ----
constexpr uint16_t kTagJPEGTables = 347;
constexpr uint16_t kTagJPEGProc = 512;
constexpr uint16_t kTagJPEGInterchangeFormat = 513;
constexpr uint16_t kTagJPEGInterchangeFormatLength = 514;
constexpr uint16_t kTagJPEGRestartInterval = 515;
constexpr uint16_t kTagJPEGLosslessPredictors = 517;
constexpr uint16_t kTagJPEGPointTransforms = 518;
constexpr uint16_t kTagJPEGQTables = 519;
constexpr uint16_t kTagJPEGDCTables = 520;
constexpr uint16_t kTagJPEGACTables = 521;

// ---- Camera raw marks ----
constexpr uint16_t kTagTIFFEPStandardID = 37398;
constexpr uint16_t kTagDNGVersion = 50706;

// ---- HD Photo (version 444) image and alpha planes ----
constexpr uint16_t kTagHDPhotoImageOffset = 48320;
constexpr uint16_t kTagHDPhotoImageByteCount = 48321;
constexpr uint16_t kTagHDPhotoAlphaOffset = 48322;
constexpr uint16_t kTagHDPhotoAlphaByteCount = 48323;

// ---- Sub-directories ----
constexpr uint16_t kTagSubIFDs = 330;
constexpr uint16_t kTagExifIFD = 34665;
constexpr uint16_t kTagGpsIFD = 34853;
constexpr uint16_t kTagInteropIFD = 40965;

// ---- Metadata blocks ----
constexpr uint16_t kTagXMP = 700;
constexpr uint16_t kTagImagingAnnot = 32932;
constexpr uint16_t kTagIPTC = 33723;
constexpr uint16_t kTagPhotoshop = 34377;
constexpr uint16_t kTagICC = 34675;
constexpr uint16_t kTagMakerNote = 37500;
constexpr uint16_t kTagUserComment = 37510;
constexpr uint16_t kTagPhotoshopSource = 37724;

// The 8-byte character codes that open an EXIF user comment.
inline constexpr char kExifUserCommentASCII[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
inline constexpr char kExifUserCommentUNICODE[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
inline constexpr char kExifUserCommentJIS[8] = {'J', 'I', 'S', 0, 0, 0, 0, 0};
inline constexpr char kExifUserCommentUndefined[8] = {0, 0, 0, 0, 0, 0, 0, 0};
