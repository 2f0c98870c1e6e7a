// A small HTML reader for the tests of the page we write ourselves: the doctype, comments,
// elements with quoted attributes, the void elements of HTML, "/>" in inline SVG, the raw text
// of <style> and <script>, text with the named references we write and numeric ones. An end
// tag that does not match, a stray "<" or "&", or anything else is an error, so that the tests
// also see the page is well formed.
#pragma once

#include <set>
#include <string>

#include "chart/xmlcheck.h"

namespace torvex::testing {

class HtmlReader {
 public:
  // The <html> element; throws std::runtime_error naming the offset of the first fault.
  static std::unique_ptr<XmlElement> Parse(const std::string& text) {
    HtmlReader r(text);
    r.Blanks();
    if (!r.AtNoCase("<!DOCTYPE html>")) r.Fail("no <!DOCTYPE html>");
    r.pos_ += 15;
    r.Misc();
    auto root = r.Element();
    r.Misc();
    if (r.pos_ != text.size()) r.Fail("content after </html>");
    if (root->name != "html") r.Fail("the root is not <html>");
    return root;
  }

 private:
  explicit HtmlReader(const std::string& text) : s_(text) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("HTML: " + what + " at offset " + std::to_string(pos_));
  }
  bool At(const std::string& lit) const { return s_.compare(pos_, lit.size(), lit) == 0; }
  bool AtNoCase(const std::string& lit) const {
    if (s_.size() - pos_ < lit.size()) return false;
    for (size_t i = 0; i < lit.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(s_[pos_ + i])) !=
          std::tolower(static_cast<unsigned char>(lit[i]))) {
        return false;
      }
    }
    return true;
  }
  void Blanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  void Misc() {
    for (Blanks(); At("<!--"); Blanks()) Comment();
  }
  void Comment() {
    const size_t end = s_.find("-->", pos_ + 4);
    if (end == std::string::npos) Fail("unterminated comment");
    pos_ = end + 3;
  }
  std::string Name() {
    const size_t start = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                s_[pos_] == '-' || s_[pos_] == ':')) {
      ++pos_;
    }
    if (pos_ == start) Fail("name expected");
    return s_.substr(start, pos_ - start);
  }
  std::string Reference() {
    const size_t end = s_.find(';', pos_);
    if (end == std::string::npos || end - pos_ > 10) Fail("bad reference");
    const std::string ref = s_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (ref == "amp") return "&";
    if (ref == "lt") return "<";
    if (ref == "gt") return ">";
    if (ref == "quot") return "\"";
    if (ref == "apos" || ref == "#39") return "'";
    Fail("unknown reference &" + ref + ";");
  }
  void Attributes(XmlElement& e) {
    for (;;) {
      Blanks();
      if (At("/>") || At(">")) return;
      const std::string name = Name();
      std::string value;
      Blanks();
      if (At("=")) {
        ++pos_;
        Blanks();
        if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) Fail("unquoted value");
        const char quote = s_[pos_++];
        while (pos_ < s_.size() && s_[pos_] != quote) {
          if (s_[pos_] == '<') Fail("< in an attribute");
          value += s_[pos_] == '&' ? Reference() : std::string(1, s_[pos_++]);
        }
        if (pos_++ >= s_.size()) Fail("unterminated attribute");
      }
      if (!e.attributes.emplace(name, value).second) Fail("attribute given twice");
    }
  }
  std::unique_ptr<XmlElement> Element() {
    static const std::set<std::string> kVoid = {"area",   "base",  "br",    "col",  "embed",
                                                "hr",     "img",   "input", "link", "meta",
                                                "source", "track", "wbr"};
    if (!At("<")) Fail("< expected");
    ++pos_;
    auto e = std::make_unique<XmlElement>();
    e->name = Name();
    Attributes(*e);
    if (At("/>")) {
      pos_ += 2;
      return e;
    }
    ++pos_;
    if (kVoid.count(e->name)) return e;
    if (e->name == "style" || e->name == "script") {
      const size_t end = s_.find("</" + e->name + ">", pos_);
      if (end == std::string::npos) Fail("unterminated " + e->name);
      e->text = s_.substr(pos_, end - pos_);
      pos_ = end + e->name.size() + 3;
      return e;
    }
    Content(*e);
    return e;
  }
  void Content(XmlElement& e) {
    for (;;) {
      if (pos_ >= s_.size()) Fail("unterminated element " + e.name);
      if (At("</")) {
        pos_ += 2;
        if (Name() != e.name) Fail("end tag does not match <" + e.name + ">");
        if (!At(">")) Fail("> expected");
        ++pos_;
        return;
      }
      if (At("<!--")) {
        Comment();
      } else if (At("<")) {
        auto child = Element();
        e.text += child->name == "br" ? " " : child->text;
        e.children.push_back(std::move(child));
      } else if (At("&")) {
        e.text += Reference();
      } else {
        e.text += s_[pos_++];
      }
    }
  }

  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace torvex::testing
