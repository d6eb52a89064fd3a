// Search's metadata rules: up to six tests of the form field, operator,
// value on an image's EXIF, GPS, IPTC, XMP and PNG text, combined by "all"
// or "any". A field's value is a text formed from the image's parameter
// record; every comparison is made on these texts, and only ">=" and "<="
// read them as numbers.
//
// A rule that cannot compare a file (an empty field, a text that is not a
// number under ">=") is simply not met by that file; the search goes on.
// Field texts are taken as they are: a description that holds "<Make>" is
// compared as written, never expanded again.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class TIOParams;
class TIEHiddenView;

// The 72 field names in their fixed order (the order is also the item
// index the options store for a rule row).
const QStringList& MetadataFieldNames();
inline constexpr int MetadataFieldCount = 72;
// "Contains", "not Containing", "is", "Starts with", "Ends with", ">=", "<=".
const QStringList& MetadataOperatorNames();
enum TMetadataOperator : int { moContains, moNotContaining, moIs, moStartsWith, moEndsWith, moAtLeast, moAtMost };
// Whether the operator at Index reads its texts as numbers.
bool IsNumericOperator(int Index);

// The text of field Field (0-based index into MetadataFieldNames) of one
// image. Megapixels and Aspect Ratio of an image without a size keep their
// bracketed name as text.
String MetadataFieldText(const TIOParams& Params, int Field);

// Reads Text as a number the way the rules do: blanks around it, an optional
// sign, digits with "." as the decimal separator, an optional exponent.
bool RuleTextToFloat(const String& Text, double& Value);

struct TMetadataRule {
  int Field = -1;     // index into MetadataFieldNames, -1 none chosen
  int Operator = -1;  // index into MetadataOperatorNames, -1 none chosen
  String Value;
  bool Visible = false;
};

// Whether the field text F meets the rule's operator with its value. An
// operator that is not chosen is never met; a numeric operator whose texts
// do not read as numbers is not met.
bool RuleMet(int Operator, const String& FieldText, const String& Value);

// The rule rows as the window holds them and the "Match:" choice
// (0 all, 1 any, -1 none chosen).
struct TMetadataRuleSet {
  std::vector<TMetadataRule> Rows;
  int MatchIndex = 0;

  // The shown rows when they run unbroken from the first; -1 otherwise.
  int ShownCount() const;
  // Rules are applied only when rows are shown and every shown row has a
  // field and a value.
  bool Applies() const;
};

// The per-file decision of a search: whether a file the finder reported
// joins the result.
class TMetadataRuleFilter {
 public:
  TMetadataRuleFilter();
  ~TMetadataRuleFilter();
  TMetadataRuleFilter(const TMetadataRuleFilter&) = delete;
  TMetadataRuleFilter& operator=(const TMetadataRuleFilter&) = delete;

  // Files that no image reader knows by name are dropped while this is set,
  // and kept without a rule test otherwise.
  bool IncludeImagesOnly = true;
  TMetadataRuleSet Rules;

  // Reads the image's metadata (once, only when rules apply) and tests it.
  // A file whose metadata cannot be read does not meet the rules.
  bool Accepts(const String& Path);
  // Called before each search: which extensions the readers take is
  // remembered while the files of one search are tested (a search asks it of
  // every file, and the answer goes by the extension alone), and asked again
  // after this, since the formats and their settings may have changed.
  void BeginSearch() { fReadable.clear(); }
  // How many files were opened for their metadata.
  int64_t Reads() const { return fReads; }

 private:
  std::unique_ptr<TIEHiddenView> fView;
  int64_t fReads = 0;
  QHash<String, bool> fReadable;  // extension (lower case, with its dot): an image reader takes it
  String fExtension;              // the file's extension being looked up, its text kept between files

  bool ReadableByName(const String& Path);
};
