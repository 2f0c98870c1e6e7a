// A small, strict XML reader for the tests: enough of XML 1.0 for a picture we write ourselves
// (declaration, comments, elements, quoted attributes, text, the five named references and
// numeric ones). Anything else, a tag that does not match or a stray "<" or "&" is an error.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvex::testing {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<std::unique_ptr<XmlElement>> children;
  std::string text;  // every character of text inside, children's included, references resolved

  // Every element below this one (at any depth) with the name, and the attribute value if given.
  std::vector<const XmlElement*> All(const std::string& element, const std::string& attribute = "",
                                     const std::string& value = "") const {
    std::vector<const XmlElement*> found;
    for (const auto& child : children) {
      auto it = child->attributes.find(attribute);
      if (child->name == element &&
          (attribute.empty() || (it != child->attributes.end() && it->second == value))) {
        found.push_back(child.get());
      }
      for (const XmlElement* below : child->All(element, attribute, value)) found.push_back(below);
    }
    return found;
  }
};

class XmlReader {
 public:
  // Throws std::runtime_error naming the offset of the first fault.
  static std::unique_ptr<XmlElement> Parse(const std::string& text) {
    XmlReader r(text);
    r.SkipMisc(true);
    auto root = r.Element();
    r.SkipMisc(false);
    if (r.pos_ != text.size()) r.Fail("content after the root element");
    return root;
  }

 private:
  explicit XmlReader(const std::string& text) : s_(text) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("XML: " + what + " at offset " + std::to_string(pos_));
  }
  bool At(const char* lit) const {
    return s_.compare(pos_, std::char_traits<char>::length(lit), lit) == 0;
  }
  void Expect(const char* lit) {
    if (!At(lit)) Fail(std::string("expected ") + lit);
    pos_ += std::char_traits<char>::length(lit);
  }
  void Blanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  static bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' ||
           c == '.' || (c & 0x80);
  }
  std::string Name() {
    size_t start = pos_;
    if (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '-'))
      Fail("bad name");
    while (pos_ < s_.size() && NameChar(s_[pos_])) ++pos_;
    if (pos_ == start) Fail("name expected");
    return s_.substr(start, pos_ - start);
  }
  void SkipMisc(bool prolog) {
    for (;;) {
      Blanks();
      if (prolog && pos_ == 0 && At("<?xml")) {
        size_t end = s_.find("?>", pos_);
        if (end == std::string::npos) Fail("unterminated declaration");
        pos_ = end + 2;
      } else if (At("<!--")) {
        Comment();
      } else {
        return;
      }
    }
  }
  void Comment() {
    size_t end = s_.find("-->", pos_ + 4);
    if (end == std::string::npos) Fail("unterminated comment");
    pos_ = end + 3;
  }
  std::string Reference() {
    size_t end = s_.find(';', pos_);
    if (end == std::string::npos || end - pos_ > 10) Fail("bad reference");
    std::string ref = s_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    static const std::map<std::string, std::string> kNamed = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    if (auto it = kNamed.find(ref); it != kNamed.end()) return it->second;
    if (ref.size() > 1 && ref[0] == '#') {
      unsigned long code =
          ref[1] == 'x' ? std::stoul(ref.substr(2), nullptr, 16) : std::stoul(ref.substr(1));
      if (code < 0x80) return std::string(1, static_cast<char>(code));
      return "?";  // the tests never look at these
    }
    Fail("unknown reference &" + ref + ";");
  }
  std::unique_ptr<XmlElement> Element() {
    Expect("<");
    auto e = std::make_unique<XmlElement>();
    e->name = Name();
    for (;;) {
      const size_t before = pos_;
      Blanks();
      if (At("/>")) {
        pos_ += 2;
        return e;
      }
      if (At(">")) {
        ++pos_;
        break;
      }
      if (pos_ == before) Fail("blank expected before an attribute");
      std::string attribute = Name();
      Blanks();
      Expect("=");
      Blanks();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) Fail("unquoted attribute");
      const char quote = s_[pos_++];
      std::string value;
      while (pos_ < s_.size() && s_[pos_] != quote) {
        if (s_[pos_] == '<') Fail("< in an attribute");
        if (s_[pos_] == '&') {
          value += Reference();
        } else {
          value += s_[pos_++];
        }
      }
      Expect(quote == '"' ? "\"" : "'");
      if (!e->attributes.emplace(attribute, value).second) Fail("attribute given twice");
    }
    for (;;) {
      if (pos_ >= s_.size()) Fail("unterminated element " + e->name);
      if (At("</")) {
        pos_ += 2;
        if (Name() != e->name) Fail("end tag does not match " + e->name);
        Blanks();
        Expect(">");
        return e;
      }
      if (At("<!--")) {
        Comment();
      } else if (At("<")) {
        auto child = Element();
        e->text += child->text;
        e->children.push_back(std::move(child));
      } else if (At("&")) {
        e->text += Reference();
      } else {
        if (At("]]>")) Fail("]]> in text");
        e->text += s_[pos_++];
      }
    }
  }

  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace torvex::testing
