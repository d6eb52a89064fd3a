// The small PDF object classes a document is assembled from in memory, and
// their exact serialisation: references, integers, reals, Booleans,
// strings, names, arrays, dictionaries and streams. Every object writes
// itself to a TStream in one call; containers own what they hold unless the
// item is marked DontFree (the one resource dictionary every page shares).
//
// Numbers are written with "." as separator whatever the user's locale.
// Text is 8-bit: strings are escaped so that no byte ends them early, and
// names escape every byte a PDF reader would take for a delimiter.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TStream;
class TIETemporaryFileStream;

class TIEPDFObject {
 public:
  virtual ~TIEPDFObject() = default;
  virtual void Write(TStream* Stream) = 0;

  int32_t Index = 0;      // object number once registered as indirect, else 0
  int64_t Position = 0;   // stream offset where the object was last written
  bool DontFree = false;  // a container holding it does not free it
};

class TIEPDFRefObject : public TIEPDFObject {
 public:
  TIEPDFRefObject(int32_t ObjNumber, int32_t GenNumber) : ObjectNumber(ObjNumber), GenerationNumber(GenNumber) {}
  void Write(TStream* Stream) override;
  int32_t ObjectNumber, GenerationNumber;
};

class TIEPDFIntegerObject : public TIEPDFObject {
 public:
  explicit TIEPDFIntegerObject(int64_t V) : Value(V) {}
  void Write(TStream* Stream) override;
  int64_t Value;
};

class TIEPDFRealObject : public TIEPDFObject {
 public:
  explicit TIEPDFRealObject(double V) : Value(V) {}
  void Write(TStream* Stream) override;
  double Value;
};

class TIEPDFBooleanObject : public TIEPDFObject {
 public:
  explicit TIEPDFBooleanObject(bool V) : Value(V) {}
  void Write(TStream* Stream) override;
  bool Value;
};

class TIEPDFStringObject : public TIEPDFObject {
 public:
  explicit TIEPDFStringObject(AnsiString V) : Value(std::move(V)) {}
  void Write(TStream* Stream) override;
  AnsiString Value;
};

class TIEPDFNameObject : public TIEPDFObject {
 public:
  explicit TIEPDFNameObject(AnsiString V) : Value(std::move(V)) {}
  void Write(TStream* Stream) override;
  AnsiString Value;
};

class TIEPDFArrayObject : public TIEPDFObject {
 public:
  ~TIEPDFArrayObject() override;
  void Write(TStream* Stream) override;
  // Takes the item (unless it is DontFree, which stays the giver's).
  void Add(TIEPDFObject* Item) { Items.push_back(Item); }
  std::vector<TIEPDFObject*> Items;
};

class TIEPDFDictionaryObject : public TIEPDFObject {
 public:
  ~TIEPDFDictionaryObject() override;
  void Write(TStream* Stream) override;
  // Appends the entry; an existing key is not replaced (see Replace).
  void Add(const AnsiString& Key, TIEPDFObject* Value);
  // Puts the entry at the front.
  void Insert0(const AnsiString& Key, TIEPDFObject* Value);
  // Replaces the value of the first entry of Key, or appends one.
  void Replace(const AnsiString& Key, TIEPDFObject* Value);
  // The value of the first entry of Key; null when none.
  TIEPDFObject* Get(const AnsiString& Key) const;
  std::vector<std::pair<AnsiString, TIEPDFObject*>> Items;
};

class TIEPDFStreamObject : public TIEPDFObject {
 public:
  TIEPDFStreamObject();
  ~TIEPDFStreamObject() override;
  void Write(TStream* Stream) override;
  void AddContent(const void* Data, size_t Length);
  void AddContent(const std::string& Text) { AddContent(Text.data(), Text.size()); }
  static std::unique_ptr<TIEPDFStreamObject> CreateCopy(const void* Data, size_t Length);
  // Moves the data into a new unnamed temporary file (at most once). Raises
  // EFCreateError when no such file can be made, and EWriteError (the save
  // failure message naming the temporary folder) when it cannot hold the data.
  void FlushToCache();
  int64_t DataLength() const;

  std::vector<uint8_t> databuf;
  TIEPDFDictionaryObject dict;
  std::unique_ptr<TIETemporaryFileStream> cache;
  int64_t cacheLength = 0;
};

// The escaped form of a PDF literal string's content (without parentheses).
std::string EscapePDFString(const std::string& Text);
// The escaped form of a name (without the "/").
std::string EscapePDFName(const std::string& Name);
// A number as the writer formats reals: an integral value as an integer,
// otherwise fixed point with two decimals.
std::string PDFReal(double Value);
// Fixed point with exactly two decimals ("%f" of the content fragments).
std::string PDFFixed2(double Value);
// Writes the bytes of Text.
void PDFPut(TStream* Stream, const std::string& Text);
