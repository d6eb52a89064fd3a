// The library between its shut-down and its next start-up: work that needs
// nothing higher than its own layer is done as after the start-up, and
// every slot a higher layer fills says what is missing when it is used
// empty, instead of doing nothing.
#include "imaging/startup/ie_startup.h"

#include "imaging/container/ie_bitmap.h"
#include "imaging/container/multi_bitmap.h"
#include "imaging/exif/exif_block.h"
#include "imaging/io/camera_raw/camera_raw.h"
#include "imaging/io/vazuzad_io.h"
#include "imaging/io/video_archive_io.h"
#include "imaging/metadata/dicom_tags.h"
#include "imaging/metadata/io_params.h"
#include "imaging/metadata/vector_annotations.h"
#include "imaging/pixel/settings_values.h"
#include "imaging/processing/engine/vazuzad_proc.h"
#include "imaging/settings/ie_global_settings.h"
#include "imaging/settings/ie_version.h"
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The test program holds one initialisation around every test; a test here
// prepares what it needs, shuts the library down, and gets the library back
// as it found it.
class WithoutStartup : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(StaticInitializationCount(), 1); }
  void TearDown() override {
    if (StaticInitializationCount() == 0) StaticInitialization();
  }
  static void ShutDown() {
    StaticFinalization();
    ASSERT_EQ(StaticInitializationCount(), 0);
  }
};

// A record with a few EXIF values and no thumbnail.
void FillExif(TIOParams& P) {
  P.EXIF_HasEXIFData = true;
  P.EXIF_Make = "Nikon";
  P.EXIF_Model = "D70";
  P.SetEXIF_FNumber(2.8);
}

void ExpectExif(const TIOParams& P) {
  EXPECT_TRUE(P.EXIF_HasEXIFData);
  EXPECT_EQ(P.EXIF_Make, "Nikon");
  EXPECT_EQ(P.EXIF_Model, "D70");
  EXPECT_EQ(P.EXIF_FNumber(), 2.8);
}

// ---- Work done in its own layer ----------------------------------------------------------------

struct WorkCase {
  const char* Name;
  std::function<void()> Run;
};

class WithoutStartupWork : public WithoutStartup, public ::testing::WithParamInterface<WorkCase> {};

TEST_P(WithoutStartupWork, IsDoneAsAfterTheStartup) {
  ShutDown();
  GetParam().Run();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutStartupWork,
    ::testing::Values(
        // The block's TIFF of tags is written and read by the record's own
        // layer: its values come back, not an empty block.
        WorkCase{"ExifBlockValues",
                 [] {
                   TIOParams source;
                   FillExif(source);
                   Bytes block;
                   IEWriteExifBlock(&source, block, true);
                   ASSERT_GT(block.size(), 14u);
                   TIOParams read;
                   ASSERT_TRUE(IEReadExifBlock(block.data(), int64_t(block.size()), &read, true));
                   ExpectExif(read);
                 }},
        // The parameter stream keeps the EXIF group in its EXIF block.
        WorkCase{"ParameterStreamKeepsTheExifGroup",
                 [] {
                   TIOParams source;
                   FillExif(source);
                   TMemoryStream stream;
                   source.SaveToStream(&stream);
                   stream.SetPosition(0);
                   TIOParams loaded;
                   loaded.LoadFromStream(&stream, true);
                   ExpectExif(loaded);
                 }},
        // A DICOM tag set by number takes its width from the data dictionary.
        WorkCase{"DicomTagsTakeTheDictionarysRepresentation",
                 [] {
                   TIEDicomTags tags;
                   tags.SetTagNumeric(0x0028, 0x0010, 512, true);  // Rows: US
                   tags.SetTagString(0x0010, 0x0010, QStringLiteral("Doe"), true);  // PatientName: PN
                   EXPECT_EQ(tags.GetTag(0x0028, 0x0010)->DataType, dvUS);
                   EXPECT_EQ(tags.GetTag(0x0028, 0x0010)->DataLen, 2);
                   EXPECT_EQ(tags.GetTag(0x0010, 0x0010)->DataType, dvPN);
                 }}),
    [](const auto& info) { return std::string(info.param.Name); });

// The pixel helpers read the settings from the start-up on, not from the
// program's first moment: before it they read their own defaults.
TEST_F(WithoutStartup, PixelHelpersReadTheSettingsFromTheStartupOn) {
  ShutDown();
  TIEGlobalSettings* settings = IEGetGlobalSettings();  // made again on first use
  const String kept = settings->TempPath();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  settings->SetTempPath(folder.path());
  EXPECT_EQ(IEPixelSettings().TempPath(), String());
  StaticInitialization();
  EXPECT_EQ(IEGetGlobalSettings(), settings) << "the start-up keeps the settings it finds";
  EXPECT_EQ(IEPixelSettings().TempPath(), folder.path());
  settings->SetTempPath(kept);
}

// ---- Slots a higher layer fills -----------------------------------------------------------------

struct EmptySlotCase {
  const char* Name;
  // Runs while the library is started and hands back the use to make of
  // the slot once it is shut down.
  std::function<std::function<void()>()> Prepare;
  const char* Message;
};

class WithoutStartupSlot : public WithoutStartup, public ::testing::WithParamInterface<EmptySlotCase> {};

TEST_P(WithoutStartupSlot, RaisesWhatIsMissing) {
  const std::function<void()> use = GetParam().Prepare();
  ShutDown();
  try {
    use();
    ADD_FAILURE() << "no exception";
  } catch (const EIEException& e) {
    EXPECT_EQ(e.Message(), QString::fromLatin1(GetParam().Message));
  }
}

// Prepare for a use that needs nothing made beforehand.
std::function<std::function<void()>()> Just(std::function<void()> Use) {
  return [Use] { return Use; };
}

// An EXIF block with a thumbnail, written while the library is started.
std::shared_ptr<Bytes> BlockWithThumbnail() {
  TIOParams source;
  FillExif(source);
  auto thumbnail = std::make_unique<TIEBitmap>(16, 12, ie24RGB);
  thumbnail->Fill(double(clRed));
  source.SetEXIF_Bitmap(std::move(thumbnail));
  auto block = std::make_shared<Bytes>();
  IEWriteExifBlock(&source, *block, true);
  return block;
}

constexpr char kThumbnails[] = "EXIF thumbnails need the imaging library's start-up";
constexpr char kFileIO[] = "Image file input and output is not available";

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutStartupSlot,
    ::testing::Values(
        // The values of the block read; its thumbnail stays pending rather
        // than reading as empty.
        EmptySlotCase{"PendingExifThumbnail",
                      [] {
                        const std::shared_ptr<Bytes> block = BlockWithThumbnail();
                        return [block] {
                          TIOParams read;
                          ASSERT_TRUE(IEReadExifBlock(block->data(), int64_t(block->size()), &read, true));
                          ExpectExif(read);
                          read.EXIF_Bitmap();
                        };
                      },
                      kThumbnails},
        EmptySlotCase{"ExifBlockWithAThumbnailToEncode",
                      Just([] {
                        TIOParams source;
                        FillExif(source);
                        source.SetEXIF_Bitmap(std::make_unique<TIEBitmap>(16, 12, ie24RGB));
                        Bytes block;
                        IEWriteExifBlock(&source, block, true);
                      }),
                      kThumbnails},
        EmptySlotCase{"ExifThumbnailMade",
                      Just([] {
                        TIOParams params;
                        params.UpdateEXIFThumbnail(16, 16, rfNone, true);
                      }),
                      kThumbnails},
        EmptySlotCase{"ImageGeometry",
                      Just([] {
                        TIEBitmap b(8, 6, ie24RGB);
                        b.Resample(4, 3, rfFastLinear);
                      }),
                      "Image geometry is not available"},
        EmptySlotCase{"ImageFileInput", Just([] {
                        TIEBitmap b;
                        b.Read("BM", 2);
                      }),
                      kFileIO},
        EmptySlotCase{"ParameterRead", Just([] {
                        TIOParams params;
                        params.Read("BM", 2);
                      }),
                      kFileIO},
        EmptySlotCase{"MultiFrameInput", Just([] {
                        TIEMultiBitmap frames;
                        frames.Read(String::fromLatin1("frames.tif"));
                      }),
                      "Multi-frame file input and output is not available"},
        EmptySlotCase{"VideoAndArchives", Just([] { IEVideoArchiveIO(); }),
                      "Video and archive input and output is not available"},
        EmptySlotCase{"AnnotationViews", Just([] { IEAnnotationViews(); }), "Image views are not available"},
        EmptySlotCase{"FileDialogs", Just([] {
                        TVazuzAdIO io;
                        io.ExecuteOpenDialog(String(), 0, 0, false, iesfImagesOnly);
                      }),
                      "File dialogs are not available"},
        EmptySlotCase{"PreviewsDialog",
                      [] {
                        auto image = std::make_shared<TIEBitmap>(64, 64, ie24RGB);
                        return [image] {
                          TVazuzAdProc proc;
                          proc.SetAttachedIEBitmap(image.get());
                          proc.DoPreviews();
                        };
                      },
                      "The previews dialog is not available"},
        EmptySlotCase{"CameraRawColourMatching",
                      Just([] {
                        TIEBitmap reference(8, 6, ie24RGB), target(8, 6, ie24RGB);
                        IERAWMatchColors(&reference, &target);
                      }),
                      "Camera raw colour matching needs the imaging library's start-up"},
        EmptySlotCase{"ColourConversion", Just([] { IEGetGlobalSettings()->ConvertColorFunction(); }),
                      "The colour conversion needs the imaging library's start-up"},
        EmptySlotCase{"FormatRegistryListing", Just([] { IEGetGlobalSettings()->FileFormatCount(); }),
                      "The format registry needs the imaging library's start-up"},
        // The plug-in engine asks the registry for a PDF reader of its own.
        EmptySlotCase{"FormatRegistryTest",
                      Just([] {
                        TIEGlobalSettings* settings = IEGetGlobalSettings();
                        const TIEImagingEngine kept = settings->PDFEngine();
                        settings->SetPDFEngine(ieenLegacy);
                        struct TRestore {
                          TIEGlobalSettings* S;
                          TIEImagingEngine E;
                          ~TRestore() { S->SetPDFEngine(E); }
                        } restore{settings, kept};
                        settings->ActivePDFEngine(true);
                      }),
                      "The format registry needs the imaging library's start-up"},
        EmptySlotCase{"LinkedLibraryVersions", Just([] { TIEVersion().Status(); }),
                      "The versions of the linked libraries need the imaging library's start-up"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
