// Tells, byte by byte, whether decoded output can still be what an XML part holds. A
// damaged deflate stream often decodes on without any fault of its own (the codes fall back into
// step a few symbols later, with references pointing at the wrong bytes); this check is what
// notices, from the output, that decoding has gone astray.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace unz {

class ContentCheck {
 public:
  // Whether a stream's first bytes are markup. Plain text and binary content have no structure
  // that stray decoding would break, so no check can follow them.
  static bool LooksLikeMarkup(const std::uint8_t* data, std::size_t size);
  // Whether markup's first bytes declare a namespace of the Office formats. Their parts never mix
  // text and elements in one element's content (markup of other kinds, web pages or books,
  // does), and name their namespaces by addresses.
  static bool LooksLikeOfficePart(const std::uint8_t* data, std::size_t size);

  // From here on, text stands only between a start tag and its end tag, blanks alone between
  // elements, and a namespace's address holds no blank.
  void HoldToOfficeRules();

  // False at the first byte that the content cannot hold; `Accept` then stays false.
  bool Accept(const std::uint8_t* data, std::size_t size);
  // Bytes that are not known come next: the check picks up again at the next tag it sees, and
  // forgets which elements are open.
  void Lose();

 private:
  enum class State : std::uint8_t {
    kText,
    kEntity,
    kTagOpen,     // after '<'
    kName,        // an element's name
    kCloseName,   // a closing tag's name
    kCloseSpace,  // blanks after a closing tag's name
    kInTag,       // between attributes
    kAttrName,
    kAttrEquals,  // after an attribute's name, before '='
    kAttrQuote,   // after '=', before the opening quote
    kAttrValue,
    kValueEntity,  // a reference inside an attribute's value
    kAfterValue,   // after a closing quote: a blank, '/' or '>' must follow
    kEmptyEnd,     // after '/' in a tag: '>' must follow
    kPiTarget,     // after '<?': the XML declaration's "xml", or another instruction's target
    kDeclEnd,      // after '?' in the XML declaration: '>' must follow
    kSkipped,      // a comment, processing instruction, CDATA or declaration
  };
  // What the element whose content is being read holds so far, for parts that never mix text and
  // elements: text follows only a start tag, and only its end tag follows text.
  enum class Content : std::uint8_t {
    kUnknown,   // at the start, or after unknown bytes
    kText,      // after a start tag: text may come
    kElements,  // after an element's end: only blanks may come before the next tag
  };
  // One reading of the markup: where in it the bytes so far leave us, and the open elements.
  struct Reading {
    State state = State::kText;
    Content content = Content::kUnknown;
    bool text_seen = false;  // text other than blanks since the last tag
    bool lost = false;       // the open elements before this point are not known
    bool partial = false;    // the name being read began before the unknown bytes
    bool pushed = false;     // the tag being read put its element on `open`
    // In the XML declaration, read as a tag's attributes: stray bytes inside it would otherwise
    // pass until a "?>" came.
    bool declaration = false;
    std::uint8_t target_read = 0;  // bytes of "xml" read after '<?'
    std::uint8_t entity_length = 0;
    std::uint8_t quote = 0;
    std::uint8_t skipped_tail[3] = {0, 0, 0};  // the last bytes of a skipped construct
    std::uint8_t skipped_kind = 0;             // '-' comment, '?' instruction, '[' CDATA, '!'
    std::uint64_t name_hash = 0;
    // The attribute being read: its name so far, how much of it reads as "xmlns", whether it
    // declares a namespace (whose value, an address, holds no blanks), whether it began before
    // unknown bytes.
    std::uint64_t attr_hash = 0;
    std::uint8_t attr_matched = 0;
    bool namespace_value = false;
    bool attr_partial = false;
    std::vector<std::uint64_t> open;   // the names of the open elements, innermost last
    std::vector<std::uint64_t> attrs;  // the names of the attributes of the tag being read
    // `office`: held to the Office formats' rules too.
    bool Byte(std::uint8_t c, bool office);
    // After a tag's name or an attribute's value: its end, '/' before it, or a blank.
    bool TagGoesOn(std::uint8_t c);
    bool EntityByte(std::uint8_t c, State after);
    bool OpenElement();
    bool CloseElement();
    void AttributeByte(std::uint8_t c);
    bool AttributeNamed();  // false when the tag already has an attribute of that name
  };
  bool Utf8(std::uint8_t c);
  bool Markup(std::uint8_t c);

  // After unknown bytes the place in the markup is not known: each place it may be is read on
  // until one alone is left or none is. Before any, the one reading starts in text.
  static constexpr std::size_t kReadings = 14;
  std::array<Reading, kReadings> readings_{};
  std::uint32_t alive_ = 1;    // a bit per reading still possible
  std::uint8_t bom_read_ = 0;  // bytes of a leading byte-order mark read; past it, 3
  bool office_ = false;        // HoldToOfficeRules
  std::uint8_t utf8_left_ = 0;
  std::uint8_t utf8_lead_ = 0;
  bool failed_ = false;
};

}  // namespace unz
