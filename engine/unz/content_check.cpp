// The markup rules are the ones every well-formed part keeps and that stray bytes break soon:
// names made of name characters, attributes as name="value" and each named once in a tag (and in
// the XML declaration), entities closed by ';' (in values too), closing tags that match the
// innermost open element, valid UTF-8 and no control bytes. The Office formats' parts keep two
// more: no text beside child elements, and namespaces named by addresses, which hold no blanks.
#include "engine/unz/content_check.h"

#include <algorithm>
#include <bit>
#include <string_view>

namespace unz {
namespace {

constexpr std::size_t kMaxDepth = 1024;
constexpr std::uint8_t kMaxEntity = 12;
// Attributes of one tag whose names are held to find one named twice; a root tag declares a few
// dozen namespaces.
constexpr std::size_t kMaxAttributes = 256;
constexpr std::string_view kNamespaceAttribute = "xmlns";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDeclarationTarget = "xml";
// The addresses that the Office formats' namespaces begin with, transitional and strict.
constexpr std::string_view kOfficeNamespaces[] = {"=\"http://schemas.openxmlformats.org/",
                                                  "=\"http://schemas.microsoft.com/office/",
                                                  "=\"http://purl.oclc.org/ooxml/"};

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsControl(std::uint8_t c) { return c < 0x20 && !IsBlank(c); }
bool IsNameStart(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(std::uint8_t c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
std::uint64_t HashStep(std::uint64_t hash, std::uint8_t c) { return (hash ^ c) * 0x100000001b3ull; }
constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;

}  // namespace

bool ContentCheck::LooksLikeMarkup(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) at = 3;
  while (at < size && IsBlank(data[at])) ++at;
  // Damage in the first symbols may leave a lone '<' before decoding fails.
  return at < size && data[at] == '<' && (at + 1 == size || data[at + 1] != 0);
}

bool ContentCheck::LooksLikeOfficePart(const std::uint8_t* data, std::size_t size) {
  if (!LooksLikeMarkup(data, size)) return false;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view space : kOfficeNamespaces)
    if (text.find(space) != std::string_view::npos) return true;
  return false;
}

void ContentCheck::HoldToOfficeRules() { office_ = true; }

bool ContentCheck::Accept(const std::uint8_t* data, std::size_t size) {
  if (failed_) return false;
  for (std::size_t i = 0; i < size; ++i) {
    // A byte-order mark at the start is no text: markup follows it at once.
    if (bom_read_ < kByteOrderMark.size()) {
      if (static_cast<char>(data[i]) == kByteOrderMark[bom_read_] && Utf8(data[i])) {
        ++bom_read_;
        continue;
      }
      bom_read_ = kByteOrderMark.size();
    }
    if (!Utf8(data[i]) || !Markup(data[i])) {
      failed_ = true;
      return false;
    }
  }
  return true;
}

void ContentCheck::Lose() {
  failed_ = false;
  bom_read_ = kByteOrderMark.size();
  utf8_left_ = 0;
  // Anywhere: each place in the markup where the unknown bytes may have ended is a reading.
  // Names and entities may have begun before them.
  constexpr State kPlaces[kReadings] = {State::kText,       State::kEntity,    State::kTagOpen,
                                        State::kName,       State::kCloseName, State::kCloseSpace,
                                        State::kInTag,      State::kAttrName,  State::kAttrEquals,
                                        State::kAttrQuote,  State::kAttrValue, State::kAttrValue,
                                        State::kAfterValue, State::kEmptyEnd};
  for (std::size_t i = 0; i < kReadings; ++i) {
    Reading& reading = readings_[i];
    reading.open.clear();  // keeps its memory: a trial loses its place often
    reading.attrs.clear();
    reading.state = kPlaces[i];
    reading.content = Content::kUnknown;
    reading.text_seen = false;
    reading.attr_partial = true;
    reading.namespace_value = false;
    reading.declaration = false;
    reading.lost = true;
    reading.pushed = false;
    reading.quote = i == 11 ? '\'' : '"';
    reading.name_hash = 1;  // inside a name: any name character may follow
    reading.entity_length = 1;
    reading.partial = kPlaces[i] == State::kName || kPlaces[i] == State::kCloseName;
  }
  alive_ = (1u << kReadings) - 1;
}

bool ContentCheck::Markup(std::uint8_t c) {
  for (std::uint32_t left = alive_; left != 0; left &= left - 1) {
    const int i = std::countr_zero(left);
    if (!readings_[static_cast<std::size_t>(i)].Byte(c, office_)) alive_ &= ~(1u << i);
  }
  return alive_ != 0;
}

bool ContentCheck::Utf8(std::uint8_t c) {
  if (utf8_left_ > 0) {
    if ((c & 0xC0) != 0x80) return false;
    // The second byte rules out overlong forms, surrogates and code points past U+10FFFF.
    if (utf8_lead_ != 0) {
      if ((utf8_lead_ == 0xE0 && c < 0xA0) || (utf8_lead_ == 0xED && c > 0x9F) ||
          (utf8_lead_ == 0xF0 && c < 0x90) || (utf8_lead_ == 0xF4 && c > 0x8F))
        return false;
      utf8_lead_ = 0;
    }
    --utf8_left_;
    return true;
  }
  if (c < 0x80) return !IsControl(c);
  if (c >= 0xC2 && c <= 0xDF) {
    utf8_left_ = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    utf8_left_ = 2;
  } else if (c >= 0xF0 && c <= 0xF4) {
    utf8_left_ = 3;
  } else {
    return false;
  }
  utf8_lead_ = c;
  return true;
}

bool ContentCheck::Reading::OpenElement() {
  pushed = false;
  if (partial) {  // its closing tag will find nothing open, which a lost reading allows
    partial = false;
    return true;
  }
  if (open.size() == kMaxDepth) return false;
  open.push_back(name_hash);
  pushed = true;
  return true;
}

bool ContentCheck::Reading::CloseElement() {
  if (partial) {  // a name not read whole: it closes whatever is open
    partial = false;
    if (!open.empty()) open.pop_back();
    return true;
  }
  if (open.empty()) return lost;  // closes one opened before the unknown bytes
  if (open.back() != name_hash) return false;
  open.pop_back();
  return true;
}

void ContentCheck::Reading::AttributeByte(std::uint8_t c) {
  attr_hash = HashStep(attr_hash, c);
  if (attr_matched < kNamespaceAttribute.size() && c == kNamespaceAttribute[attr_matched])
    ++attr_matched;
  else if (attr_matched == kNamespaceAttribute.size() && c == ':')
    namespace_value = true;
  else if (!namespace_value)
    attr_matched = 0xFF;
}

bool ContentCheck::Reading::AttributeNamed() {
  if (attr_matched == kNamespaceAttribute.size()) namespace_value = true;
  if (attr_partial) {
    attr_partial = false;
    namespace_value = false;  // its name was not read whole
    return true;
  }
  if (std::find(attrs.begin(), attrs.end(), attr_hash) != attrs.end()) return false;
  if (attrs.size() < kMaxAttributes) attrs.push_back(attr_hash);
  return true;
}

// A reference's name or number, up to its ';', after which reading goes on in `after`.
bool ContentCheck::Reading::EntityByte(std::uint8_t c, State after) {
  if (c == ';') {
    state = after;
    return entity_length > 0;
  }
  if (++entity_length > kMaxEntity) return false;
  return IsNameChar(c) || c == '#';
}

bool ContentCheck::Reading::TagGoesOn(std::uint8_t c) {
  if (declaration) {
    if (c == '?')
      state = State::kDeclEnd;
    else if (IsBlank(c))
      state = State::kInTag;
    else
      return false;
    return true;
  }
  if (c == '>') {
    state = State::kText;
    content = Content::kText;
    text_seen = false;
  } else if (c == '/') {
    if (pushed) open.pop_back();
    state = State::kEmptyEnd;
  } else if (IsBlank(c)) {
    state = State::kInTag;
  } else {
    return false;
  }
  return true;
}

bool ContentCheck::Reading::Byte(std::uint8_t c, bool office) {
  switch (state) {
    case State::kText:
      // Producers write '>' in text as a reference; a bare one is stray bytes.
      if (c == '>') return false;
      if (c == '<') {
        state = State::kTagOpen;
        return true;
      }
      if (IsBlank(c)) return true;
      if (office && content == Content::kElements) return false;
      text_seen = true;
      if (c == '&') {
        state = State::kEntity;
        entity_length = 0;
      }
      return true;
    case State::kEntity:
      return EntityByte(c, State::kText);
    case State::kTagOpen:
      name_hash = kHashStart;
      if (c == '/') {
        state = State::kCloseName;
        return true;
      }
      if (c == '?') {
        state = State::kPiTarget;
        target_read = 0;
        return true;
      }
      if (c == '!') {
        state = State::kSkipped;
        skipped_kind = c;
        skipped_tail[0] = skipped_tail[1] = skipped_tail[2] = 0;
        return true;
      }
      if (!IsNameStart(c) || (office && text_seen)) return false;
      name_hash = HashStep(name_hash, c);
      state = State::kName;
      attrs.clear();
      return true;
    case State::kName:
      if (IsNameChar(c)) {
        name_hash = HashStep(name_hash, c);
        return true;
      }
      if (!OpenElement()) return false;
      return TagGoesOn(c);
    case State::kCloseName:
      if (IsNameChar(c) && (name_hash != kHashStart || IsNameStart(c))) {
        name_hash = HashStep(name_hash, c);
        return true;
      }
      if (name_hash == kHashStart) return false;
      if (IsBlank(c)) {
        state = State::kCloseSpace;
        return true;
      }
      if (c != '>') return false;
      state = State::kText;
      content = Content::kElements;
      text_seen = false;
      return CloseElement();
    case State::kCloseSpace:
      if (IsBlank(c)) return true;
      if (c != '>') return false;
      state = State::kText;
      content = Content::kElements;
      text_seen = false;
      return CloseElement();
    case State::kInTag:
      if (IsNameStart(c)) {
        state = State::kAttrName;
        attr_hash = kHashStart;
        attr_matched = 0;
        attr_partial = false;
        namespace_value = false;
        AttributeByte(c);
        return true;
      }
      return TagGoesOn(c);
    case State::kAttrName:
      if (IsNameChar(c)) {
        AttributeByte(c);
        return true;
      }
      if (c == '=')
        state = State::kAttrQuote;
      else if (IsBlank(c))
        state = State::kAttrEquals;
      else
        return false;
      return AttributeNamed();
    case State::kAttrEquals:
      if (IsBlank(c)) return true;
      if (c != '=') return false;
      state = State::kAttrQuote;
      return true;
    case State::kAttrQuote:
      if (IsBlank(c)) return true;
      if (c != '"' && c != '\'') return false;
      quote = c;
      state = State::kAttrValue;
      return true;
    case State::kAttrValue:
      if (c == quote) {
        state = State::kAfterValue;
      } else if (c == '&') {
        state = State::kValueEntity;
        entity_length = 0;
      }
      return c != '<' && !(office && namespace_value && IsBlank(c));
    case State::kValueEntity:
      return EntityByte(c, State::kAttrValue);
    case State::kAfterValue:
      return TagGoesOn(c);
    case State::kEmptyEnd:
      if (c != '>') return false;
      state = State::kText;
      content = Content::kElements;
      text_seen = false;
      return true;
    case State::kPiTarget:
      if (target_read < kDeclarationTarget.size() &&
          static_cast<char>(c) == kDeclarationTarget[target_read]) {
        ++target_read;
        return true;
      }
      if (target_read == kDeclarationTarget.size() && IsBlank(c)) {
        state = State::kInTag;
        declaration = true;
        attrs.clear();
        return true;
      }
      // Another instruction: its data run on to "?>".
      state = State::kSkipped;
      skipped_kind = '?';
      skipped_tail[0] = skipped_tail[1] = 0;
      skipped_tail[2] = 1;
      return Byte(c, office);
    case State::kDeclEnd:
      if (c != '>') return false;
      state = State::kText;
      declaration = false;
      return true;
    case State::kSkipped: {
      // '<!' opens a comment ("<!--"), a CDATA section ("<![") or a declaration.
      if (skipped_kind == '!' && skipped_tail[2] == 0 && (c == '-' || c == '[')) {
        skipped_kind = c;
        skipped_tail[2] = 1;
        return true;
      }
      skipped_tail[2] = 1;
      bool ends = false;
      if (c == '>') {
        if (skipped_kind == '-')
          ends = skipped_tail[0] == '-' && skipped_tail[1] == '-';
        else if (skipped_kind == '[')
          ends = skipped_tail[0] == ']' && skipped_tail[1] == ']';
        else if (skipped_kind == '?')
          ends = skipped_tail[1] == '?';
        else
          ends = true;
      }
      skipped_tail[0] = skipped_tail[1];
      skipped_tail[1] = c;
      if (ends) state = State::kText;
      return true;
    }
  }
  return false;
}

}  // namespace unz
