// TXmlParser: the tolerant XML scanner of the converters.
//
// The document is read a stretch at a time into a reused window (XmlWindow) with a zero byte after
// what is held, and the data end at the first zero byte, so every byte loop stops on that
// sentinel without a separate bounds test; what lies before the current part is let go as the
// scan moves on. Names, texts and attribute values are views into the window; only text that holds
// a reference (or bytes of a single-byte encoding) is rewritten, into a scratch buffer that is
// reused from part to part. Text runs and the ends of comments, CDATA sections and processing
// instructions are found with memchr. Attributes are collected in document order and sorted into
// name order only when the whole list is read, since the converters mostly look up one attribute by
// name.
//
// Text is delivered as UTF-8: a document declared (or assumed) UTF-8 is passed through byte for
// byte, malformed sequences included; one declared ISO-8859-1 or windows-1252 is translated to
// UTF-8; any other declared encoding is passed through as it stands.
#include "convert/xml_parser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "convert/lost_bytes.h"
#include "convert/xml_char_class.h"
#include "convert/xml_references.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace convert {
namespace {

namespace cc = xml_char_class;

constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kCDataOpen = "<![CDATA[";
// The first byte of the marker of lost bytes: looked for before the marker itself.
constexpr int kMarkerLead = 0xEF;
// Lists up to this size are sorted in place without a temporary buffer.
constexpr std::size_t kInsertionSortLimit = 32;

// Characters of windows-1252 bytes 0x80 to 0x9F. The five bytes it leaves undefined stand for
// the control characters of the same number.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Searches [from, end) of `data` for `closer` (2 or 3 bytes ending in ">"), not starting before
// `earliest`. Returns the position of the closer, or `end` when there is none.
std::size_t FindCloser(const char* data, std::size_t from, std::size_t end, std::size_t earliest,
                       std::string_view closer) {
  const std::size_t lead = closer.size() - 1;
  std::size_t at = std::max(from, earliest + lead);
  while (at < end) {
    const void* gt = std::memchr(data + at, '>', end - at);
    if (gt == nullptr) return end;
    std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(gt) - data);
    if (std::string_view(data + pos - lead, lead) == closer.substr(0, lead)) return pos - lead;
    at = pos + 1;
  }
  return end;
}

}  // namespace

// The window holds two stretches: reading on moves at most the current part, and few fresh pages
// are touched.
TXmlParser::TXmlParser(std::size_t checked_stretch)
    : window_(2 * std::max<std::size_t>(checked_stretch, 1)),
      checked_stretch_(std::max<std::size_t>(checked_stretch, 1)) {
  ResetDocument();
}

namespace {

// A part that ends this close to the checked limit may run on past it; it is scanned again once
// the limit has moved. Longer than any opener whose cut-off form the scan recognises.
constexpr std::size_t kLimitMargin = 64;

}  // namespace

void TXmlParser::ResetDocument() {
  end_ = 0;
  end_final_ = false;
  normalize_ = true;
  StartScan();
}

// The data end at the first zero byte: one inside the file, or the end of the file.
void TXmlParser::CheckAhead(std::size_t target) {
  while (!end_final_ && end_ < target) {
    if (end_ < window_.size()) {
      // Held already (a document given whole, or read before a restart).
      const void* zero = std::memchr(window_.data() + end_, '\0', window_.size() - end_);
      if (zero != nullptr) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(zero) - window_.data());
        end_final_ = true;
        return;
      }
      end_ = window_.size();
      continue;
    }
    bool at_end = false;
    KeepPersistentViews();  // reading on may move or drop the bytes they view
    const std::size_t dropped =
        window_.ReadMore(std::max(checked_stretch_, target - end_), cursor_, at_end);
    if (dropped > 0) {
      cursor_ -= dropped;
      end_ -= dropped;
      target -= std::min(target, dropped);
    }
    if (end_ == window_.size()) {
      end_final_ = at_end;
      if (at_end) return;
    }
  }
}

// The name and content of a part stay the current ones until another part replaces them; before
// the bytes they view may move, they are copied to buffers of their own.
void TXmlParser::KeepPersistentViews() {
  const char* begin = window_.data();
  const char* end = begin + window_.size();
  auto inside = [begin, end](std::string_view v) {
    return !v.empty() && v.data() >= begin && v.data() < end;
  };
  if (inside(name_)) {
    kept_name_.assign(name_);
    name_ = kept_name_;
  }
  if (inside(content_)) {
    kept_content_.assign(content_);
    content_ = kept_content_;
  }
}

bool TXmlParser::LoadFromFile(std::string_view path) { return LoadFromFile(path, 0); }

bool TXmlParser::LoadFromFile(std::string_view path, std::uint64_t from) {
  bool ok = window_.Open(path, from);
  ResetDocument();
  if (ok && window_.ReadFailed()) {
    window_.Clear();
    ResetDocument();
    ok = false;
  }
  return ok;
}

void TXmlParser::LoadFromBuffer(std::string_view bytes) {
  window_.Assign(bytes);
  ResetDocument();
}

void TXmlParser::Clear() {
  window_.Clear();
  ResetDocument();
}

void TXmlParser::StartScan() {
  cursor_ = 0;
  if (!window_.AtStart()) {
    window_.Rewind();
    end_ = 0;
    end_final_ = false;
  }
  CheckAhead(std::max(checked_stretch_, kLimitMargin));  // the mark below is read whole
  // A byte-order mark is not text of the document.
  if (std::string_view(window_.data(), end_).starts_with("\xEF\xBB\xBF")) cursor_ = 3;
  translation_ = Translation::kNone;
  part_ = XmlPart::kNone;
  name_ = {};
  content_ = {};
  attributes_.clear();
  attributes_sorted_ = true;
  attributes_kept_ = true;
}

bool TXmlParser::Scan() {
  for (;;) {
    attributes_.clear();
    attributes_sorted_ = true;
    attributes_kept_ = true;
    // Read on only near the end of what is held, so the window keeps a few stretches.
    if (end_ < cursor_ + kLimitMargin) CheckAhead(cursor_ + checked_stretch_);
    if (cursor_ >= end_) break;
    const std::size_t start = cursor_;
    const bool text = window_.data()[cursor_] != '<';
    if (text) {
      ScanText();
    } else {
      const char next = window_.data()[cursor_ + 1];
      if (next == '/')
        ScanEndTag();
      else if (next == '?')
        ScanProcessingInstruction();
      else if (next == '!')
        ScanBang();
      else
        ScanTag();
    }
    if (!end_final_ && cursor_ + kLimitMargin > end_) {
      // The part reached the checked limit: check further and read it again, whole.
      cursor_ = start;
      CheckAhead(end_ + std::max(checked_stretch_, end_ - start));
      continue;
    }
    if (text && part_ == XmlPart::kNone) continue;  // whitespace skipped by normalisation
    part_offset_ = window_.HeldOffset() + start;
    tag_lost_bytes_ = false;
    if (!text && lost_bytes_marked_) {
      const std::string_view tag(window_.data() + start, cursor_ - start);
      tag_lost_bytes_ = std::memchr(tag.data(), kMarkerLead, tag.size()) != nullptr &&
                        tag.find(platform::kUnknownBytesMarker) != std::string_view::npos;
    }
    return true;
  }
  part_ = XmlPart::kNone;
  return false;
}

void TXmlParser::ScanText() {
  const char* data = window_.data();
  const std::size_t start = cursor_;
  const void* lt = std::memchr(data + start, '<', end_ - start);
  const std::size_t stop =
      lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - data) : end_;
  cursor_ = stop;
  std::string_view raw(data + start, stop - start);
  if (normalize_) {
    while (!raw.empty() && cc::Has(raw.front(), cc::kSpace)) raw.remove_prefix(1);
    while (!raw.empty() && cc::Has(raw.back(), cc::kSpace)) raw.remove_suffix(1);
    if (raw.empty()) {
      part_ = XmlPart::kNone;
      return;
    }
  }
  // Rare, so the common text pays one search.
  if (lost_bytes_marked_ && raw.find(platform::kUnknownBytesMarker) != std::string_view::npos)
    raw = DropTagTails(raw);
  content_ = Deliver(raw, true);
  part_ = XmlPart::kText;
}

std::string_view TXmlParser::DropTagTails(std::string_view raw) {
  recovered_.clear();
  AppendWithoutLostTagTails(raw, recovered_);
  return recovered_;
}

std::string_view TXmlParser::Deliver(std::string_view raw, bool references) {
  bool plain = true;
  if (translation_ != Translation::kNone) {
    for (char c : raw)
      if (cc::Has(c, cc::kHigh) || (references && c == '&')) {
        plain = false;
        break;
      }
  } else if (references) {
    plain = std::memchr(raw.data(), '&', raw.size()) == nullptr;
  }
  if (plain) return raw;
  scratch_.clear();
  Rewrite(raw, references, false, scratch_);
  return scratch_;
}

void TXmlParser::Rewrite(std::string_view raw, bool references, bool blanks,
                         std::string& out) const {
  const bool translate = translation_ != Translation::kNone;
  std::uint8_t special = 0;
  if (references) special |= cc::kValueSpecial;  // "&", and the blanks below
  if (translate) special |= cc::kHigh;
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t run = i;
    while (run < raw.size() && !cc::Has(raw[run], special)) ++run;
    out.append(raw.data() + i, run - i);
    i = run;
    if (i >= raw.size()) break;
    const char c = raw[i];
    if (c == '&') {
      std::string_view rest = raw.substr(i + 1, kMaxReferenceLength);
      std::size_t semicolon = rest.find(';');
      char32_t resolved = 0;
      if (semicolon != std::string_view::npos &&
          ResolveReference(rest.substr(0, semicolon), resolved)) {
        platform::AppendUtf8(out, resolved);
        i += semicolon + 2;
      } else {
        out.push_back('&');  // unknown or malformed: kept as written
        ++i;
      }
    } else if (c == '\t' || c == '\r' || c == '\n') {
      out.push_back(blanks ? ' ' : c);
      ++i;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      if (translation_ == Translation::kWindows1252 && byte < 0xA0)
        platform::AppendUtf8(out, kWindows1252High[byte - 0x80]);
      else
        platform::AppendUtf8(out, byte);
      ++i;
    }
  }
}

void TXmlParser::ScanEndTag() {
  const char* data = window_.data();
  std::size_t at = cursor_ + 2;
  const std::size_t name_start = at;
  while (!cc::Has(data[at], cc::kNameEnd)) ++at;
  name_ = std::string_view(data + name_start, at - name_start);
  while (!cc::Has(data[at], cc::kTagStop)) ++at;
  if (data[at] == '>') ++at;  // a "<" ends a malformed tag and starts the next part
  cursor_ = at;
  part_ = XmlPart::kEndTag;
}

void TXmlParser::ScanTag() {
  const char* data = window_.data();
  std::size_t at = cursor_ + 1;
  const std::size_t name_start = at;
  while (!cc::Has(data[at], cc::kNameEnd)) ++at;
  name_ = std::string_view(data + name_start, at - name_start);
  bool empty_element = false;
  attributes_from_ = at;
  attributes_kept_ = false;
  cursor_ = ReadAttributes<false>(at, empty_element);
  part_ = empty_element ? XmlPart::kEmptyElementTag : XmlPart::kStartTag;
}

void TXmlParser::KeepAttributesOnce() const {
  if (attributes_kept_) return;
  bool empty_element = false;
  ReadAttributes<true>(attributes_from_, empty_element);
  attributes_kept_ = true;
}

template <bool kKeep>
std::size_t TXmlParser::ReadAttributes(std::size_t at, bool& empty_element) const {
  const char* data = window_.data();
  const std::uint8_t special =
      cc::kValueSpecial | (translation_ != Translation::kNone ? cc::kHigh : 0);
  if constexpr (kKeep) {
    rewritten_values_.clear();
    attribute_scratch_.clear();
  }
  for (;;) {
    while (cc::Has(data[at], cc::kSpace)) ++at;
    const char c = data[at];
    if (c == '>') {
      ++at;
      break;
    }
    if (c == '/') {
      if (data[at + 1] == '>') {
        empty_element = true;
        at += 2;
        break;
      }
      ++at;  // a stray slash
      continue;
    }
    if (c == '<' || at >= end_) break;  // malformed or cut off: the tag ends here
    const std::size_t name_start = at;
    while (!cc::Has(data[at], cc::kAttrNameEnd)) ++at;
    if (at == name_start) {
      ++at;  // a stray "="
      continue;
    }
    TNameValuePair pair;
    pair.Name = std::string_view(data + name_start, at - name_start);
    while (cc::Has(data[at], cc::kSpace)) ++at;
    std::size_t value_start = at;
    std::size_t value_end = at;
    bool rewrite = false;  // the value holds a reference, a tab, CR or LF, or bytes to translate
    if (data[at] == '=') {
      ++at;
      while (cc::Has(data[at], cc::kSpace)) ++at;
      const char quote = data[at];
      if (quote == '"' || quote == '\'') {
        // One pass to the closing quote; values are short, so a byte loop beats library calls.
        // A value never holds "<": one that does lost its closing quote, and the tag ends there.
        value_start = at + 1;
        std::size_t v = value_start;
        std::uint8_t seen = 0;  // the classes of the value's bytes, gathered without a branch
        for (; v < end_ && data[v] != quote && data[v] != '<'; ++v)
          if constexpr (kKeep) seen |= cc::kTable[static_cast<unsigned char>(data[v])];
        rewrite = (seen & special) != 0;
        value_end = v;
        at = v < end_ && data[v] == quote ? v + 1 : v;
      } else {
        value_start = at;
        while (!cc::Has(data[at], cc::kUnquotedEnd) && !(data[at] == '/' && data[at + 1] == '>'))
          ++at;
        value_end = at;
        if constexpr (kKeep)
          rewrite = std::any_of(data + value_start, data + value_end,
                                [special](char v) { return cc::Has(v, special); });
      }
    }
    if constexpr (!kKeep) continue;
    std::string_view raw(data + value_start, value_end - value_start);
    if (rewrite) {
      const std::size_t offset = attribute_scratch_.size();
      Rewrite(raw, true, true, attribute_scratch_);
      rewritten_values_.push_back({attributes_.size(), offset, attribute_scratch_.size() - offset});
    } else {
      pair.Value = raw;
    }
    attributes_.push_back(pair);
  }
  if constexpr (kKeep) {
    for (const RewrittenValue& v : rewritten_values_)
      attributes_[v.index].Value = std::string_view(attribute_scratch_).substr(v.offset, v.length);
    attributes_sorted_ = attributes_.size() < 2;
  }
  return at;
}

void TXmlParser::ScanProcessingInstruction() {
  const char* data = window_.data();
  std::size_t at = cursor_ + 2;
  const std::size_t target_start = at;
  while (!cc::Has(data[at], cc::kTargetEnd)) ++at;
  std::string_view target(data + target_start, at - target_start);
  while (cc::Has(data[at], cc::kSpace)) ++at;
  // The closing "?>" may not reuse the "?" of the opening "<?".
  const std::size_t close = FindCloser(data, at, end_, cursor_ + 2, "?>");
  std::string_view content(data + at, close > at ? close - at : 0);
  cursor_ = close < end_ ? close + 2 : end_;
  if (platform::SameTextIgnoringCase(target, "xml")) {
    part_ = XmlPart::kDeclaration;
    name_ = {};
    content_ = {};
    ReadDeclaredEncoding(content);
  } else {
    part_ = XmlPart::kProcessingInstruction;
    name_ = target;
    content_ = content;
  }
}

void TXmlParser::ReadDeclaredEncoding(std::string_view content) {
  std::string_view value = "UTF-8";
  std::size_t key = content.find("encoding");
  if (key != std::string_view::npos) {
    std::size_t at = key + 8;
    while (at < content.size() && cc::Has(content[at], cc::kSpace)) ++at;
    if (at < content.size() && content[at] == '=') {
      ++at;
      while (at < content.size() && cc::Has(content[at], cc::kSpace)) ++at;
      if (at < content.size() && (content[at] == '"' || content[at] == '\'')) {
        std::size_t close = content.find(content[at], at + 1);
        if (close == std::string_view::npos) close = content.size();
        value = content.substr(at + 1, close - at - 1);
      }
    }
  }
  translation_ = Translation::kNone;
  for (std::string_view name : {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1", "L1"})
    if (platform::SameTextIgnoringCase(value, name)) translation_ = Translation::kLatin1;
  for (std::string_view name : {"WINDOWS-1252", "CP1252"})
    if (platform::SameTextIgnoringCase(value, name)) translation_ = Translation::kWindows1252;
}

void TXmlParser::ScanBang() {
  const char* data = window_.data();
  std::string_view rest(data + cursor_, end_ - cursor_);
  // An opener that the end of the data cuts off still names its kind.
  auto opens = [rest](std::string_view opener) {
    return rest.starts_with(opener) || (rest.size() < opener.size() && opener.starts_with(rest));
  };
  if (opens(kCommentOpen)) {
    const std::size_t from = std::min(cursor_ + kCommentOpen.size(), end_);
    const std::size_t close = FindCloser(data, from, end_, from, "-->");
    cursor_ = close < end_ ? close + 3 : end_;
    part_ = XmlPart::kComment;
  } else if (opens(kCDataOpen)) {
    const std::size_t from = std::min(cursor_ + kCDataOpen.size(), end_);
    const std::size_t close = FindCloser(data, from, end_, from, "]]>");
    cursor_ = close < end_ ? close + 3 : end_;
    content_ = Deliver(std::string_view(data + from, close - from), false);
    part_ = XmlPart::kCData;
  } else {
    ScanDocumentType(cursor_ + 2);
  }
}

// "<!DOCTYPE" and any other "<!" markup: up to the ">" outside quotes and outside the internal
// subset's brackets.
void TXmlParser::ScanDocumentType(std::size_t from) {
  const char* data = window_.data();
  std::size_t at = from;
  int depth = 0;
  while (at < end_) {
    const char c = data[at];
    if (c == '"' || c == '\'') {
      const void* close = std::memchr(data + at + 1, c, end_ - at - 1);
      at = close ? static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1 : end_;
      continue;
    }
    ++at;
    if (c == '[')
      ++depth;
    else if (c == ']' && depth > 0)
      --depth;
    else if (c == '>' && depth == 0)
      break;
  }
  cursor_ = at;
  part_ = XmlPart::kDocumentType;
  name_ = {};
  content_ = {};
}

const std::vector<TNameValuePair>& TXmlParser::CurAttr() const {
  KeepAttributesOnce();
  if (!attributes_sorted_) {
    auto by_name = [](const TNameValuePair& a, const TNameValuePair& b) { return a.Name < b.Name; };
    if (attributes_.size() <= kInsertionSortLimit) {
      // Stable and allocation-free for the usual handful of attributes.
      for (std::size_t i = 1; i < attributes_.size(); ++i) {
        TNameValuePair moving = attributes_[i];
        std::size_t j = i;
        for (; j > 0 && by_name(moving, attributes_[j - 1]); --j)
          attributes_[j] = attributes_[j - 1];
        attributes_[j] = moving;
      }
    } else {
      std::stable_sort(attributes_.begin(), attributes_.end(), by_name);
    }
    attributes_sorted_ = true;
  }
  return attributes_;
}

std::string_view TXmlParser::AttrValue(std::string_view name) const {
  KeepAttributesOnce();
  // Document order and name order agree on which of two equal names comes first.
  for (const TNameValuePair& pair : attributes_)
    if (pair.Name == name) return pair.Value;
  return {};
}

}  // namespace convert
