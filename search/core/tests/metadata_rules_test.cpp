#include "search/core/metadata_rules.h"

#include "imaging/metadata/format_registry.h"
#include "imaging/metadata/io_params.h"
#include "imaging/view/hidden_view.h"

#include "platform/rtl/tests/qstring_printer.h"
#include "testsupport/outside_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

using outside_tools::RunTool;
using outside_tools::ToolAvailable;

namespace {

int Field(const char* Name) { return int(MetadataFieldNames().indexOf(QString::fromLatin1(Name))); }
int Op(const char* Name) { return int(MetadataOperatorNames().indexOf(QString::fromLatin1(Name))); }

// A small JPEG made by ImageMagick and tagged by exiftool: the tools that
// write the metadata are not ours, so the texts we form are checked against
// what a camera or another program would leave.
class TaggedPhoto : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolAvailable("exiftool") || !ToolAvailable("convert")) GTEST_SKIP() << "exiftool or ImageMagick missing";
    ASSERT_TRUE(Dir.isValid());
    Photo = Dir.filePath("photo.jpg");
    ASSERT_TRUE(RunTool("convert", {"-size", "64x48", "xc:#336699", Photo}).Ok());
    const auto tagged = RunTool(
        "exiftool", {"-overwrite_original", "-Make=Canon", "-Model=PowerShot S95", "-ImageDescription=Shot by <Make>",
                     "-Artist=Ann Example", "-Software=Tester 1.0", "-DateTimeOriginal=2021:07:04 18:30:05",
                     "-ModifyDate=2021:07:05 09:01:02", "-FNumber=2.8", "-ISO=400", "-FocalLength=6.1",
                     "-ExposureTime=0.004", "-BrightnessValue=7.25", "-Orientation#=6", "-EXIF:Flash#=9",
                     "-MeteringMode#=5", "-XPTitle=Harbour", "-XPKeywords=boats;sea", "-IPTC:City=Berlin",
                     "-IPTC:Keywords=first", "-IPTC:Keywords=second", "-IPTC:ObjectName=Pier",
                     "-GPSLatitude=52.5", "-GPSLatitudeRef=N", "-GPSLongitude=13.25", "-GPSLongitudeRef=E",
                     Photo});
    ASSERT_TRUE(tagged.Ok()) << tagged.Err.toStdString();
  }

  // exiftool's own reading of the photo, numbers as stored.
  QJsonObject ExiftoolValues() const {
    const auto r = RunTool("exiftool", {"-j", "-n", Photo});
    EXPECT_TRUE(r.Ok());
    return QJsonDocument::fromJson(r.Out).array().at(0).toObject();
  }

  bool Accepts(const std::vector<TMetadataRule>& Rows, int Match = 0, const QString& Path = QString()) {
    TMetadataRuleFilter filter;
    filter.Rules.Rows = Rows;
    filter.Rules.MatchIndex = Match;
    return filter.Accepts(Path.isEmpty() ? Photo : Path);
  }

  QTemporaryDir Dir;
  QString Photo;
};

TMetadataRule Rule(const char* FieldName, const char* Operator, const QString& Value) {
  TMetadataRule r;
  r.Field = Field(FieldName);
  r.Operator = Op(Operator);
  r.Value = Value;
  r.Visible = true;
  return r;
}

TEST_F(TaggedPhoto, FieldTextsAgreeWithExiftool) {
  const QJsonObject tool = ExiftoolValues();
  TIEHiddenView view;
  ASSERT_TRUE(view.IO()->ParamsFromFile(Photo, false));
  const TIOParams& p = *view.IO()->GetParams();
  const auto text = [&](const char* Name) { return MetadataFieldText(p, Field(Name)); };

  EXPECT_EQ(text("Make"), tool["Make"].toString());
  EXPECT_EQ(text("Model"), tool["Model"].toString());
  EXPECT_EQ(text("Artist"), tool["Artist"].toString());
  EXPECT_EQ(text("Software"), tool["Software"].toString());
  EXPECT_EQ(text("Image Description"), tool["ImageDescription"].toString());
  EXPECT_EQ(text("Pixel X Dimension"), QString::number(tool["ImageWidth"].toInt()));
  EXPECT_EQ(text("Pixel Y Dimension"), QString::number(tool["ImageHeight"].toInt()));
  EXPECT_EQ(text("ISO Speed Ratings"), QString::number(tool["ISO"].toInt()));
  EXPECT_EQ(text("FNumber"), QString::number(tool["FNumber"].toDouble(), 'f', 1));
  // The unit stays in the text, with the blank padding "%-4.1f" leaves.
  EXPECT_EQ(text("Focal Length"), QString::number(tool["FocalLength"].toDouble(), 'f', 1).leftJustified(4) + " mm");
  EXPECT_EQ(text("Exposure Time"), QStringLiteral("1/%1 sec").arg(std::lround(1 / tool["ExposureTime"].toDouble())));
  EXPECT_EQ(text("Brightness Value"), QString::number(tool["BrightnessValue"].toDouble(), 'f', 2).leftJustified(8));
  EXPECT_EQ(text("Orientation"), QStringLiteral("Right side top"));
  EXPECT_EQ(text("Flash"), QStringLiteral("Flash fired, compulsory flash mode"));
  EXPECT_EQ(text("Metering Mode"), QStringLiteral("Multi-segment"));
  // YYYY:MM:DD HH:MM:SS becomes YYYYMMDD HH.MM.SS.
  QString original = tool["DateTimeOriginal"].toString();
  original.remove(4, 1).remove(6, 1).replace(':', '.');
  EXPECT_EQ(text("Date & Time Original"), original);
  EXPECT_EQ(text("XP Title"), tool["XPTitle"].toString());
  EXPECT_EQ(text("XP Keywords"), tool["XPKeywords"].toString());
  EXPECT_EQ(text("City"), tool["City"].toString());
  EXPECT_EQ(text("Object name"), tool["ObjectName"].toString());
  // A repeated dataset gives its first item.
  EXPECT_EQ(text("Keywords"), tool["Keywords"].toArray().at(0).toString());
  // Degrees, minutes and seconds of the one decimal exiftool shows.
  const double lat = tool["GPSLatitude"].toDouble();
  EXPECT_EQ(text("GPS Latitude Ref"), QStringLiteral("N"));
  EXPECT_EQ(text("GPS Latitude Degrees").toDouble(), std::floor(lat));
  EXPECT_NEAR(text("GPS Latitude Minutes").toDouble() + text("GPS Latitude Seconds").toDouble() / 60,
              (lat - std::floor(lat)) * 60, 1e-6);
  EXPECT_EQ(text("Megapixels"), QStringLiteral("0.00"));
  EXPECT_EQ(text("Aspect Ratio"), QStringLiteral("1.33"));
  EXPECT_TRUE(text("XMP Info").isEmpty() || text("XMP Info").contains("xmp"));
}

TEST_F(TaggedPhoto, SingleRulesAsTheyCompare) {
  struct Case {
    const char* Field;
    const char* Operator;
    const char* Value;
    bool Met;
  } cases[] = {
      {"Make", "is", "Canon", true},
      {"Make", "is", "canon", false},  // "is" keeps letter case
      {"Make", "Contains", "ANO", true},
      {"Make", "not Containing", "nik", true},
      {"Model", "Starts with", "powershot", true},
      {"Model", "Ends with", "s95", true},
      {"Date & Time Original", "Starts with", "2021", true},
      {"Date & Time Original", "Starts with", "2020", false},
      {"ISO Speed Ratings", ">=", "400", true},
      {"ISO Speed Ratings", "<=", "399.5", false},
      {"ISO Speed Ratings", ">=", "-5", true},  // a typed minus sign is a number
      {"Brightness Value", ">=", "7.25", true},  // trailing blanks still read
      {"GPS Longitude Degrees", "<=", "13", true},
      // Texts with a unit, or dates, are not numbers: not met, never an abort.
      {"Focal Length", ">=", "1", false},
      {"Exposure Time", "<=", "1", false},
      {"Date & Time Original", ">=", "2000", false},
      {"Make", ">=", "1", false},
      // The description holds "<Make>" and is compared as written.
      {"Image Description", "is", "Shot by <Make>", true},
      {"Image Description", "Contains", "Canon", false},
      {"Copyright", "Contains", "x", false},  // an absent field is the empty text
      {"Copyright", "not Containing", "x", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Accepts({Rule(c.Field, c.Operator, c.Value)}), c.Met)
        << c.Field << ' ' << c.Operator << ' ' << c.Value;
}

TEST_F(TaggedPhoto, RulesCombineByTheMatchChoice) {
  const TMetadataRule yes = Rule("Make", "is", "Canon");
  const TMetadataRule no = Rule("City", "is", "Paris");
  EXPECT_TRUE(Accepts({yes, yes}, 0));
  EXPECT_FALSE(Accepts({yes, no}, 0));
  EXPECT_TRUE(Accepts({yes, no}, 1));
  EXPECT_FALSE(Accepts({no, no}, 1));
  EXPECT_FALSE(Accepts({yes, yes}, -1));  // no choice made: nothing passes
  // An operator box without a choice is never met.
  TMetadataRule none = yes;
  none.Operator = -1;
  EXPECT_FALSE(Accepts({none}));
  EXPECT_TRUE(Accepts({none, yes}, 1));
  // Rows that do not run unbroken from the first let no image through.
  TMetadataRule hidden = yes;
  hidden.Visible = false;
  EXPECT_FALSE(Accepts({hidden, yes}));
}

TEST_F(TaggedPhoto, IncompleteRulesAndNonImagesSkipTheTest) {
  const QString text = Dir.filePath("notes.txt");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Canon");
  f.close();
  TMetadataRuleFilter filter;
  filter.Rules.Rows = {Rule("City", "is", "Paris")};
  EXPECT_FALSE(filter.Accepts(text));  // images only
  filter.IncludeImagesOnly = false;
  EXPECT_TRUE(filter.Accepts(text));  // kept without a rule test
  EXPECT_EQ(filter.Reads(), 0);
  // A shown row without a value: rules are not applied, nothing is read.
  filter.Rules.Rows = {Rule("City", "is", "")};
  EXPECT_TRUE(filter.Accepts(Photo));
  filter.Rules.Rows = {Rule("City", "is", "Paris"), Rule("Make", "is", "")};
  EXPECT_TRUE(filter.Accepts(Photo));
  filter.Rules.Rows[1].Field = -1;
  filter.Rules.Rows[1].Value = "x";
  EXPECT_TRUE(filter.Accepts(Photo));
  EXPECT_EQ(filter.Reads(), 0);
}

// Which names an image reader takes is known by the extension, in any case,
// and asked again for each search: a format that went away meanwhile no
// longer lets its files through.
TEST(ImagesOnly, EachSearchAsksTheReadersAgain) {
  TMetadataRuleFilter filter;
  filter.BeginSearch();
  EXPECT_TRUE(filter.Accepts("/nowhere/a.jpg"));
  EXPECT_TRUE(filter.Accepts("/nowhere/b.JPG"));
  EXPECT_FALSE(filter.Accepts("/nowhere/c.txt"));
  EXPECT_FALSE(filter.Accepts("/nowhere/jpg"));
  IERemoveFileFormat(ioJPEG);
  filter.BeginSearch();
  EXPECT_FALSE(filter.Accepts("/nowhere/a.jpg"));
  IERegisterStandardFormats();
  filter.BeginSearch();
  EXPECT_TRUE(filter.Accepts("/nowhere/a.jpg"));
  EXPECT_EQ(filter.Reads(), 0);
}

// The images-only check goes by the name's extension in any case, as the
// readers' own check by name does: the same verdict for every name, asked
// one after another of one filter so that an extension seen before in
// another case is answered from what it kept.
TEST(ImagesOnly, TheVerdictIsTheReadersOwnByName) {
  struct Case {
    const char16_t* Path;
    bool Image;
  } cases[] = {
      {u"/p/a.jpg", true},          {u"/p/B.JPG", true},           {u"/p/c.JpG", true},
      {u"/p/d.png", true},          {u"/p/e.PnG", true},           {u"/p/archive.tar.png", true},
      {u"/p/f.jpeg", true},         {u"/p/.jpg", true},            {u"/p/g..JPG", true},
      {u"/p/Ärger.PNG", true},      {u"/p/ñame.jpg", true},        {u"/p/noext", false},
      {u"/p/jpg", false},           {u"/p/trailing.", false},      {u"/p/h.jpg.txt", false},
      {u"/p.jpg/inside", false},    {u"/p.jpg/", false},           {u"/p/i.jpg ", false},
      {u"/p/j.txt", false},         {u"/p/k.TXT", false},          {u"/p/l.ｊｐｇ", false},
      {u"/p/m.JPĞ", false},         {u"/p/n.tİf", false},          {u"relative.Png", true},
      {u"", false},
  };
  TMetadataRuleFilter filter;
  filter.BeginSearch();
  for (const Case& c : cases) {
    const QString path = QString::fromUtf16(c.Path);
    EXPECT_EQ(filter.Accepts(path), c.Image) << path.toStdString();
    EXPECT_EQ(IECanReadFile(path, false), c.Image) << path.toStdString();
  }
  EXPECT_EQ(filter.Reads(), 0);
}

TEST_F(TaggedPhoto, AFileThatDoesNotReadKeepsNoValuesOfThePrevious) {
  const QString broken = Dir.filePath("broken.jpg");
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("\xFF\xD8\xFF\xE1\x00\x10not a jpeg at all", 24));
  f.close();
  TMetadataRuleFilter filter;
  filter.Rules.Rows = {Rule("Make", "is", "Canon")};
  EXPECT_TRUE(filter.Accepts(Photo));
  EXPECT_FALSE(filter.Accepts(broken));
  filter.Rules.Rows = {Rule("Make", "not Containing", "Canon")};
  EXPECT_FALSE(filter.Accepts(broken));
  EXPECT_EQ(filter.Reads(), 3);
}

TEST(RuleNumbers, ReadAsTheRulesDo) {
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  } cases[] = {{"12", true, 12},        {" -3.5 ", true, -3.5}, {"+.5", true, 0.5}, {"1e3", true, 1000},
               {"7.25    ", true, 7.25}, {"", false, 0},       {"1,5", false, 0},  {"6.1 mm", false, 0},
               {"inf", false, 0},       {"nan", false, 0},     {"-", false, 0},    {"<Megapixels>", false, 0}};
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(RuleTextToFloat(QString::fromLatin1(c.Text), v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    }
  }
}

TEST(RuleFields, SizeTextsNeedASize) {
  TIOParams p;
  EXPECT_EQ(MetadataFieldText(p, Field("Megapixels")), QStringLiteral("<Megapixels>"));
  EXPECT_FALSE(RuleMet(moContains, MetadataFieldText(p, Field("Megapixels")), "1"));
  p.SetWidth(4000);
  p.SetHeight(3000);
  EXPECT_EQ(MetadataFieldText(p, Field("Megapixels")), QStringLiteral("12.00"));
  EXPECT_EQ(MetadataFieldText(p, Field("XP Rating")), QString());
  EXPECT_EQ(MetadataFieldNames().size(), MetadataFieldCount);
  EXPECT_EQ(MetadataFieldNames().first(), QStringLiteral("Pixel X Dimension"));
  EXPECT_EQ(MetadataFieldNames().last(), QStringLiteral("Other Info"));
}

}  // namespace
