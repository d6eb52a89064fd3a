// Codes of the TIFF tags the codec handles by name. Every reader, writer and
// editor of directories takes them from here, so that they all agree on what
// a page's strips, sub-directories and metadata blocks are.
#pragma once

#include <cstdint>

// ---- Image structure ----
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagTileOffsets = 324;
constexpr uint16_t kTagTileByteCounts = 325;

// ---- Old-style JPEG ----
constexpr uint16_t kTagJPEGInterchange = 513;        // JPEGInterchangeFormat
constexpr uint16_t kTagJPEGInterchangeLength = 514;  // JPEGInterchangeFormatLength
constexpr uint16_t kTagJPEGQTables = 519;
constexpr uint16_t kTagJPEGDCTables = 520;
constexpr uint16_t kTagJPEGACTables = 521;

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
