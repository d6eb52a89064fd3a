// Tools > Lossless Transform used through its window in the built Editor,
// judged by jpegtran and djpeg (the same transform of the same file decodes
// to the same pixels) and by exiftool.
#include "editor/lossless_transform_form.h"
#include "editor/tests/photo_files.h"
#include "imaging/jpeg/jpeg_file_transforms.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

using namespace photo_files;

const QStringList Oracles{QStringLiteral("jpegtran"), QStringLiteral("djpeg"), QStringLiteral("exiftool")};

// jpegtran's result for Args on Source, decoded.
QByteArray JpegTranDecoded(const QString& Source, QStringList Args, const QString& Result) {
  Args << QStringLiteral("-outfile") << Result << Source;
  if (!RunInstalledTool(QStringLiteral("jpegtran"), Args).Ok()) return {};
  return Decoded(Result);
}

TEST(LosslessTransformNames, ResultGoesBesideTheSourceWithTheFirstExtensionTaken) {
  const std::pair<const char*, const char*> cases[] = {
      {"/photos/Photo.jpg", "/photos/Photo_LosslessTransform.jpg"},
      {"/photos/a.jpg.jpg", "/photos/a.jpg_LosslessTransform.jpg"},
      {"/photos/Upper.JPEG", "/photos/Upper_LosslessTransform.JPEG"},
      {"/photos/my - (copy).jpe", "/photos/my - (copy)_LosslessTransform.jpe"}};
  for (const auto& [source, result] : cases)
    EXPECT_EQ(LosslessTransformFileName(QString::fromUtf8(source)), QString::fromUtf8(result)) << source;
}

// The transform that makes each EXIF orientation upright, against
// jpegtran's operation for it.
TEST(LosslessTransformNames, EveryOrientationIsMadeUprightAsJpegTranDoes) {
  if (const QString m = MissingTool(Oracles); !m.isEmpty()) GTEST_SKIP() << m.toStdString() << " is not installed";
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("s.jpg"));
  ASSERT_TRUE(Pattern().save(source, "JPEG", 90));
  const QStringList ops[] = {{},
                             {},
                             {QStringLiteral("-flip"), QStringLiteral("horizontal")},
                             {QStringLiteral("-rotate"), QStringLiteral("180")},
                             {QStringLiteral("-flip"), QStringLiteral("vertical")},
                             {QStringLiteral("-transpose")},
                             {QStringLiteral("-rotate"), QStringLiteral("90")},
                             {QStringLiteral("-transverse")},
                             {QStringLiteral("-rotate"), QStringLiteral("270")}};
  for (int32_t orientation = 1; orientation <= 8; ++orientation) {
    const QString ours = dir.filePath(QStringLiteral("ours.jpg"));
    ASSERT_TRUE(IEJpegTransformFile(source, ours, TransformForOrientation(orientation), 0, 2, TRect(0, 0, 0, 0), false));
    QStringList args{QStringLiteral("-trim"), QStringLiteral("-copy"), QStringLiteral("all")};
    args << ops[orientation];
    EXPECT_EQ(Decoded(ours), JpegTranDecoded(source, args, dir.filePath(QStringLiteral("peer.jpg"))))
        << "orientation " << orientation;
  }
  EXPECT_EQ(TransformForOrientation(0), 0);
  EXPECT_EQ(TransformForOrientation(9), 0);
}

struct TTransformCase {
  const char* Name;
  QStringList Clicks;    // in the window, before Transform
  QStringList JpegTran;  // the same transform
  bool CommentKept;
};

class LosslessTransformWindow : public EditorFiles, public ::testing::WithParamInterface<TTransformCase> {};
class LosslessTransformCommand : public EditorFiles {};

TEST_P(LosslessTransformWindow, WritesWhatJpegTranWritesBesideThePhotoAndClosesTheDocument) {
  if (const QString m = MissingTool(Oracles); !m.isEmpty()) GTEST_SKIP() << m.toStdString() << " is not installed";
  const TTransformCase& c = GetParam();
  const QString photo = CameraPhoto(fHome.path(), QStringLiteral("Photo.jpg"));
  ASSERT_FALSE(photo.isEmpty());
  const QByteArray before = ReadFileBytes(photo);
  // An earlier result of the same name is overwritten.
  ASSERT_TRUE(WriteFileBytes(Path(QStringLiteral("Photo_LosslessTransform.jpg")), "old result"));
  QStringList script{QStringLiteral("click\tLosslessTransform1"),
                     QStringLiteral("until\tLossLessTransformForm\tvisible\ttrue")};
  for (const QString& click : c.Clicks) script << QStringLiteral("click\t") + click;
  script << QStringLiteral("click\tTransformButton") << QStringLiteral("wait\t300") << QStringLiteral("click\tOKButton")
         << QStringLiteral("wait\t300") << QStringLiteral("print\tMainForm\tDocuments");
  const QStringList log = Run({photo}, script);
  EXPECT_TRUE(TProgramRun::Messages(log).isEmpty()) << Text(log);
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")), QString()) << Text(log);
  const QString result = Path(QStringLiteral("Photo_LosslessTransform.jpg"));
  QStringList args{QStringLiteral("-trim")};
  args << c.JpegTran;
  EXPECT_EQ(Decoded(result), JpegTranDecoded(photo, args, Path(QStringLiteral("peer.jpg"))));
  EXPECT_EQ(ExifToolRead(result).contains(QStringLiteral("File:Comment")), c.CommentKept);
  EXPECT_EQ(ReadFileBytes(photo), before) << "the original was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, LosslessTransformWindow,
    ::testing::Values(
        TTransformCase{"MirrorLeftRight", {QStringLiteral("TransformationRadioGroup/Item2")},
                       {QStringLiteral("-flip"), QStringLiteral("horizontal"), QStringLiteral("-copy"), QStringLiteral("all")}, true},
        TTransformCase{"MirrorTopBottom", {QStringLiteral("TransformationRadioGroup/Item3")},
                       {QStringLiteral("-flip"), QStringLiteral("vertical"), QStringLiteral("-copy"), QStringLiteral("all")}, true},
        TTransformCase{"Transpose", {QStringLiteral("TransformationRadioGroup/Item4")},
                       {QStringLiteral("-transpose"), QStringLiteral("-copy"), QStringLiteral("all")}, true},
        TTransformCase{"Transverse", {QStringLiteral("TransformationRadioGroup/Item5")},
                       {QStringLiteral("-transverse"), QStringLiteral("-copy"), QStringLiteral("all")}, true},
        // The window's default choice: rotate 90 degrees clockwise, all markers.
        TTransformCase{"Rotate90", {}, {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-copy"), QStringLiteral("all")}, true},
        TTransformCase{"Rotate180", {QStringLiteral("TransformationRadioGroup/Item7")},
                       {QStringLiteral("-rotate"), QStringLiteral("180"), QStringLiteral("-copy"), QStringLiteral("all")}, true},
        TTransformCase{"Rotate270GreyWithoutMarkers",
                       {QStringLiteral("TransformationRadioGroup/Item8"), QStringLiteral("CheckBoxGrayScale"),
                        QStringLiteral("CopyMarkersRadioGroup/Item0")},
                       {QStringLiteral("-rotate"), QStringLiteral("270"), QStringLiteral("-grayscale"), QStringLiteral("-copy"),
                        QStringLiteral("none")},
                       false},
        TTransformCase{"CommentsOnly", {QStringLiteral("CopyMarkersRadioGroup/Item1")},
                       {QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-copy"), QStringLiteral("comments")}, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LosslessTransformCommand, InPlaceByExifOrientationKeepsTheFileDateAndResetsTheOrientation) {
  if (const QString m = MissingTool(Oracles); !m.isEmpty()) GTEST_SKIP() << m.toStdString() << " is not installed";
  const QString photo = CameraPhoto(fHome.path(), QStringLiteral("turned.jpg"), 6);
  ASSERT_FALSE(photo.isEmpty());
  const QByteArray expected = JpegTranDecoded(photo, {QStringLiteral("-trim"), QStringLiteral("-rotate"), QStringLiteral("90")},
                                              Path(QStringLiteral("peer.jpg")));
  const QDateTime stamp(QDate(2019, 4, 5), QTime(6, 7, 8));
  {
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
  }
  const QStringList log = Run(
      {photo}, {QStringLiteral("click\tLosslessTransform1"), QStringLiteral("until\tLossLessTransformForm\tvisible\ttrue"),
                QStringLiteral("click\tTransformationRadioGroup/Item9"), QStringLiteral("print\tCheckBoxUpdateEXIF\tchecked"),
                QStringLiteral("print\tCheckBoxUpdateEXIF\tenabled"), QStringLiteral("click\tCheckBoxKeeporiginalimage"),
                QStringLiteral("click\tCheckBoxKeepmodifieddatetime"), QStringLiteral("click\tTransformButton"),
                QStringLiteral("wait\t300"), QStringLiteral("click\tOKButton"), QStringLiteral("wait\t300"),
                QStringLiteral("print\tMainForm\tDocuments")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CheckBoxUpdateEXIF.checked")), QStringLiteral("true"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("CheckBoxUpdateEXIF.enabled")), QStringLiteral("false"));
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("MainForm.Documents")), QString()) << Text(log);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("turned_LosslessTransform.jpg"))));
  EXPECT_EQ(Decoded(photo), expected);
  const QJsonObject tags = ExifToolRead(photo);
  EXPECT_EQ(tags.value(QStringLiteral("IFD0:Orientation")).toInt(), 1);
  EXPECT_EQ(QFileInfo(photo).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch());
}

// The document is closed only after a transform succeeded, and unsaved
// edits are never given up behind the user's back.
TEST_F(LosslessTransformCommand, TheDocumentStaysUnlessATransformSucceededAndEditsAreAskedFor) {
  if (const QString m = MissingTool(Oracles); !m.isEmpty()) GTEST_SKIP() << m.toStdString() << " is not installed";
  const QString photo = CameraPhoto(fHome.path(), QStringLiteral("kept.jpg"));
  ASSERT_FALSE(photo.isEmpty());
  const QByteArray before = ReadFileBytes(photo);
  const QStringList open{QStringLiteral("click\tLosslessTransform1"),
                         QStringLiteral("until\tLossLessTransformForm\tvisible\ttrue")};
  QStringList script;
  // OK without a transform, and Cancel after one: the document stays.
  script << open << QStringLiteral("click\tOKButton") << QStringLiteral("wait\t200")
         << QStringLiteral("print\tMainForm\tDocuments");
  script << open << QStringLiteral("click\tTransformButton") << QStringLiteral("wait\t300")
         << QStringLiteral("click\tCancelButton") << QStringLiteral("wait\t200") << QStringLiteral("print\tMainForm\tDocuments");
  // An edited document: OK after a transform asks about the edits; Cancel keeps it open.
  script << QStringLiteral("click\tRotateCW1") << QStringLiteral("wait\t200") << open
         << QStringLiteral("click\tTransformButton") << QStringLiteral("wait\t300") << QStringLiteral("answer\tCancel")
         << QStringLiteral("click\tOKButton") << QStringLiteral("wait\t300") << QStringLiteral("print\tMainForm\tDocuments")
         << QStringLiteral("answer\tNo");
  const QStringList log = Run({photo}, script);
  const QStringList documents = TProgramRun::Values(log, QStringLiteral("MainForm.Documents"));
  ASSERT_EQ(documents.size(), 3) << Text(log);
  for (const QString& d : documents) EXPECT_TRUE(d.startsWith(photo + QStringLiteral(" - ("))) << d.toStdString();
  // Asked twice: at the OK and again when the Editor closes.
  const QStringList messages = TProgramRun::Messages(log);
  ASSERT_EQ(messages.size(), 2) << Text(log);
  for (const QString& m : messages) EXPECT_TRUE(m.startsWith(QStringLiteral("Save changes to ") + photo)) << m.toStdString();
  EXPECT_EQ(ReadFileBytes(photo), before);
  EXPECT_FALSE(Decoded(Path(QStringLiteral("kept_LosslessTransform.jpg"))).isEmpty());
}

TEST_F(LosslessTransformCommand, OtherFilesAreRefusedWithAMessage) {
  const QString png = Path(QStringLiteral("picture.png"));
  ASSERT_TRUE(Pattern().save(png, "PNG"));
  const QStringList log = Run({png}, {QStringLiteral("click\tLosslessTransform1"), QStringLiteral("wait\t300"),
                                      QStringLiteral("print\tLossLessTransformForm\tvisible")});
  EXPECT_EQ(TProgramRun::Messages(log), QStringList{QStringLiteral("Lossless Transform is available only for jpeg files")});
  EXPECT_EQ(TProgramRun::Value(log, QStringLiteral("LossLessTransformForm.visible")), QStringLiteral("false"));
}

}  // namespace
