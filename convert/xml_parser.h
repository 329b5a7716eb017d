// TXmlParser: the forward-only, non-validating XML scanner the converters share. It never rejects
// its input: malformed or cut-off markup is reported as far as it goes. Texts are delivered as
// UTF-8; names, texts and attribute values are views into the loaded buffer or into a scratch
// buffer, valid until the next step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/xml_window.h"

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
  // The data are checked for a zero byte `checked_stretch` bytes at a time, ahead of the scan;
  // a pass that stops early never touches the rest of a large part. Any stretch gives the same
  // parts.
  static constexpr std::size_t kDefaultCheckedStretch = 256 * 1024;
  explicit TXmlParser(std::size_t checked_stretch = kDefaultCheckedStretch);
  TXmlParser(const TXmlParser&) = delete;
  TXmlParser& operator=(const TXmlParser&) = delete;

  // Opens the file (read-only, shared) as the document, to be read as the scan goes, a zero
  // byte after it; the previous document is discarded and normalisation is turned back on.
  // False (and an empty document) when it cannot be opened or read.
  bool LoadFromFile(std::string_view path);
  // The same, as if the document began at byte `from` of the file.
  bool LoadFromFile(std::string_view path, std::uint64_t from);
  // The loaded document's size in bytes, as seen when it was loaded.
  std::uint64_t DocumentSize() const { return window_.FileSize(); }
  // For tests and fuzzing: takes the bytes as the document, with the same resets as a load.
  void LoadFromBuffer(std::string_view bytes);
  // Discards the document and gives its memory back, as loading an empty document would.
  void Clear();
  void StartScan();  // restart; the current part becomes kNone
  // On: text parts are trimmed of blanks, tabs, CR and LF, and whitespace-only ones are skipped.
  void SetNormalize(bool on) { normalize_ = on; }
  // On: the document may be a part recovered past damage, where the marker of lost bytes
  // (platform::kUnknownBytesMarker) stands for bytes that are not known: the tails of lost tags
  // are left out of text, and tags holding the marker are told (CurTagLostBytes). Off (the
  // default), the marker is a character like any other. Kept across loads.
  void SetLostBytesMarked(bool on) { lost_bytes_marked_ = on; }
  bool LostBytesMarked() const { return lost_bytes_marked_; }
  bool Scan();  // step; false at the end of the data (or a zero byte)

  XmlPart CurPartType() const { return part_; }
  // Where the current part begins: its offset in the loaded file.
  std::uint64_t CurPartOffset() const { return part_offset_; }
  // Texts come out as the bytes stand in the file: no encoding declared that translates them,
  // and no UTF-16 document converted whole.
  bool DeliversBytesAsStored() const {
    return translation_ == Translation::kNone && !window_.Converted();
  }
  std::string_view CurName() const { return name_; }
  // The current tag holds the marker of lost bytes (platform::kUnknownBytesMarker): in a part
  // recovered past damage, the tags and text that the lost bytes held are not known, so the text
  // on either side of this tag must not be joined.
  bool CurTagLostBytes() const { return tag_lost_bytes_; }
  std::string_view CurContent() const { return content_; }
  const std::vector<TNameValuePair>& CurAttr() const;       // kept in name order
  std::string_view AttrValue(std::string_view name) const;  // empty when absent

 private:
  // How bytes of text, CDATA and attribute values are delivered, chosen by the declaration.
  enum class Translation : std::uint8_t { kNone, kLatin1, kWindows1252 };
  // An attribute value that had to be rewritten: it lives in attribute_scratch_ and its view is
  // set once the whole tag is read, since the scratch buffer may move while it grows.
  struct RewrittenValue {
    std::size_t index;
    std::size_t offset;
    std::size_t length;
  };

  void ResetDocument();
  // Moves the checked limit `end_` to `target` or further, unless the end is already known,
  // reading more of the document as needed.
  void CheckAhead(std::size_t target);
  void KeepPersistentViews();
  void ScanText();
  void ScanTag();
  void ScanEndTag();
  void ScanProcessingInstruction();
  void ScanBang();
  void ScanDocumentType(std::size_t from);
  // Reads a tag's attributes from `at` to the tag's end, which it returns. Only kept (`kKeep`)
  // when a converter asks for them: most tags are passed over, and their end is all the scan
  // needs.
  template <bool kKeep>
  std::size_t ReadAttributes(std::size_t at, bool& empty_element) const;
  void KeepAttributesOnce() const;
  void ReadDeclaredEncoding(std::string_view content);
  // Text of a part recovered past damage, where a marker stands for lost bytes: what follows a
  // marker up to a '>' is the rest of a tag whose start was lost, and is left out.
  std::string_view DropTagTails(std::string_view raw);
  // Text or CDATA bytes as delivered: references replaced when `references` is set.
  std::string_view Deliver(std::string_view raw, bool references);
  // Appends `raw` to `out` with references replaced (when `references`), tabs, CR and LF made
  // blanks (when `blanks`) and single-byte text translated to UTF-8.
  void Rewrite(std::string_view raw, bool references, bool blanks, std::string& out) const;

  XmlWindow window_;  // the stretch of the document held, a zero byte after it
  std::size_t checked_stretch_;
  std::size_t end_ = 0;    // how far the held data are known to hold no zero byte
  bool end_final_ = true;  // `end_` is the end of the data: the first zero byte
  std::size_t cursor_ = 0;
  bool normalize_ = true;
  Translation translation_ = Translation::kNone;
  XmlPart part_ = XmlPart::kNone;
  std::uint64_t part_offset_ = 0;
  bool tag_lost_bytes_ = false;
  bool lost_bytes_marked_ = false;
  std::string_view name_;
  std::string_view content_;
  std::string scratch_;                  // text with references replaced
  std::string recovered_;                // text with the tails of lost tags left out
  std::string kept_name_;                // the current name, once its bytes are let go
  std::string kept_content_;             // the current content, likewise
  std::size_t attributes_from_ = 0;      // where the current tag's attributes begin in the window
  mutable bool attributes_kept_ = true;  // attributes_ holds the current tag's attributes
  mutable std::vector<TNameValuePair> attributes_;
  mutable bool attributes_sorted_ = true;
  mutable std::string attribute_scratch_;
  mutable std::vector<RewrittenValue> rewritten_values_;
};

}  // namespace convert
