// TXmlParser: the forward-only, non-validating XML scanner the converters share. It never rejects
// its input: malformed or cut-off markup is reported as far as it goes. Texts are delivered as
// UTF-8; names, texts and attribute values are views into the loaded buffer or into a scratch
// buffer, valid until the next step.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// Kinds of the current part, with the codes the converters test.
enum class XmlPart : int {
  kNone = 0,
  kDeclaration = 1,
  kComment = 2,
  kProcessingInstruction = 3,
  kDocumentType = 4,
  kStartTag = 5,
  kEmptyElementTag = 6,
  kEndTag = 7,
  kText = 8,
  kCData = 9,
};

struct TNameValuePair {
  std::string_view Name;
  std::string_view Value;
};

class TXmlParser {
 public:
  TXmlParser();
  // Reads the whole file (read-only, shared) and appends a zero byte; the previous document is
  // discarded and normalisation is turned back on. False (and an empty document) on failure.
  bool LoadFromFile(std::string_view path);
  // For tests and fuzzing: takes the bytes as the document.
  void LoadFromBuffer(std::string_view bytes);
  void StartScan();                        // restart; the current part becomes kNone
  void SetNormalize(bool on) { normalize_ = on; }
  bool Scan();                             // step; false at the end of the data (or a zero byte)

  XmlPart CurPartType() const { return part_; }
  std::string_view CurName() const { return name_; }
  std::string_view CurContent() const { return content_; }
  const std::vector<TNameValuePair>& CurAttr() const;   // kept in name order
  std::string_view AttrValue(std::string_view name) const;  // empty when absent

 private:
  // Implementation state is private to xml_parser.cpp; see there.
  std::string buffer_;
  std::string scratch_;
  std::size_t cursor_ = 0;
  std::size_t end_ = 0;
  bool normalize_ = true;
  bool translate_utf8_ = true;
  XmlPart part_ = XmlPart::kNone;
  std::string_view name_;
  std::string_view content_;
  mutable std::vector<TNameValuePair> attributes_;
  mutable bool attributes_sorted_ = true;
  std::string attribute_scratch_;
};

}  // namespace convert
