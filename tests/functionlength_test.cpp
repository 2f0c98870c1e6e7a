// No function of the program or of torvex-data runs over 60 lines: a long one reads as its
// steps, each a function with a name of its own. A plain table of data may be as long as it
// needs: the initializer of a constant is no function body, and neither is a body that only
// gives back such a table or a text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(__FILE__).parent_path().parent_path();
constexpr int kLongest = 60;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The source with every comment, string, character literal and preprocessor line blanked
// (the newlines kept), so that only the braces and parentheses of the code itself remain.
class CodeOnly {
 public:
  explicit CodeOnly(std::string_view source) : src_(source), code_(source) {
    size_t i = 0;
    bool line_start = true;  // nothing but blanks since the last newline
    while (i < src_.size()) {
      const char c = src_[i];
      if (c == '\n' || c == ' ' || c == '\t') {
        line_start = c == '\n' || line_start;
        ++i;
      } else if (line_start && c == '#') {
        i = Blank(i, Directive(i));
      } else {
        line_start = false;
        i = Skip(i);
      }
    }
  }
  const std::string& Text() const { return code_; }

 private:
  // Past whatever starts at i: a comment, a literal, a word or number, or one character.
  size_t Skip(size_t i) {
    if (src_.compare(i, 2, "//") == 0) return Blank(i, std::min(src_.find('\n', i), src_.size()));
    if (src_.compare(i, 2, "/*") == 0) {
      const size_t end = src_.find("*/", i + 2);
      return Blank(i, end == std::string_view::npos ? src_.size() : end + 2);
    }
    if (src_[i] == '"' || src_[i] == '\'') return Blank(i, QuotedEnd(i));
    if (!IsWordChar(src_[i])) return i + 1;
    size_t end = i;
    // A number keeps its digit separators (1'000) and its point.
    const bool number = std::isdigit(static_cast<unsigned char>(src_[i])) != 0;
    while (end < src_.size() &&
           (IsWordChar(src_[end]) || (number && (src_[end] == '\'' || src_[end] == '.')))) {
      ++end;
    }
    const std::string_view word = src_.substr(i, end - i);
    const bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
    if (raw && end < src_.size() && src_[end] == '"') return Blank(i, RawEnd(end));
    return end;  // a prefix such as u8 leaves its literal to the next step
  }
  // The end of the preprocessor line at i, with its continuation lines.
  size_t Directive(size_t i) const {
    while (i < src_.size() && src_[i] != '\n') i += src_[i] == '\\' ? 2 : 1;
    return std::min(i, src_.size());
  }
  size_t QuotedEnd(size_t i) const {
    size_t j = i + 1;
    while (j < src_.size() && src_[j] != src_[i] && src_[j] != '\n') j += src_[j] == '\\' ? 2 : 1;
    return std::min(j + 1, src_.size());
  }
  // R"delimiter( ... )delimiter", the quote at i.
  size_t RawEnd(size_t i) const {
    const size_t open = src_.find('(', i);
    if (open == std::string_view::npos) return src_.size();
    const std::string close = ")" + std::string(src_.substr(i + 1, open - i - 1)) + "\"";
    const size_t end = src_.find(close, open);
    return end == std::string_view::npos ? src_.size() : end + close.size();
  }
  size_t Blank(size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      if (code_[k] != '\n') code_[k] = ' ';
    }
    return to;
  }

  std::string_view src_;
  std::string code_;
};

// What stands before an opening brace.
struct Header {
  bool function = false;
  long start = 0;    // where the function's header begins
  std::string name;  // as written: "MenuBar::Run"; "" for a lambda
};

class Headers {
 public:
  explicit Headers(const std::string& code) : code_(code) {}

  // A function's body opens at brace when a parameter list stands before it, followed only by
  // qualifiers, a trailing return type or member initializers, and no if, for, while, switch
  // or catch opens the list. A lambda's body counts as a function's.
  Header At(long brace) const {
    long at = LastBefore(brace);
    if (at >= 0 && code_[at] == ']') return {true, brace, ""};  // [&] { ... }
    at = BeforeTrailingReturn(at);
    while (at >= 0) {
      const char c = code_[at];
      if (c == '&') {  // a reference qualifier, & or &&
        at = LastBefore(at);
        continue;
      }
      if (IsWordChar(c)) {
        const long word = WordStart(at);
        if (!kQualifiers.count(Word(word, at))) return {};
        at = LastBefore(word);
        continue;
      }
      if (c != ')' && c != '}') return {};
      const long open = MatchingOpen(at);
      if (open < 0) return {};
      const long end = LastBefore(open);
      const long word = end >= 0 && IsWordChar(code_[end]) ? WordStart(end) : open;
      const std::string name = word == open ? "" : Word(word, end);
      if (kControl.count(name)) return {};
      if (!name.empty() && OpensInitializer(word)) {  // ": a_(a), b_{b}" before the body
        at = LastBefore(LastBefore(word));
        continue;
      }
      if (c == '}') return {};  // a braced initializer is no parameter list
      if (name == "noexcept" || name == "throw") {
        at = LastBefore(word);
        continue;
      }
      return {true, HeaderStart(word), QualifiedName(word == open ? open : end)};
    }
    return {};
  }

 private:
  // The last character of code before pos, or -1.
  long LastBefore(long pos) const {
    long k = pos - 1;
    while (k >= 0 && std::isspace(static_cast<unsigned char>(code_[k]))) --k;
    return k;
  }
  long WordStart(long end) const {
    while (end > 0 && IsWordChar(code_[end - 1])) --end;
    return end;
  }
  std::string Word(long from, long to) const { return code_.substr(from, to - from + 1); }
  bool LoneColon(long k) const {
    return k >= 0 && code_[k] == ':' && (k == 0 || code_[k - 1] != ':') &&
           (k + 1 >= static_cast<long>(code_.size()) || code_[k + 1] != ':');
  }
  // Whether the word at `word` is a member initializer: after a comma, or after the colon that
  // ends a parameter list (not an access label such as "public:").
  bool OpensInitializer(long word) const {
    const long k = LastBefore(word);
    if (k >= 0 && code_[k] == ',') return true;
    if (!LoneColon(k)) return false;
    const long label = LastBefore(k);
    if (label < 0 || !IsWordChar(code_[label])) return true;
    return !kAccess.count(Word(WordStart(label), label));
  }
  // "-> const float&" between a parameter list and the brace: the character before the arrow.
  long BeforeTrailingReturn(long at) const {
    for (long k = at; k > 0; --k) {
      if (code_[k] == '>' && code_[k - 1] == '-') return LastBefore(k - 1);
      const char c = code_[k];
      if (!IsWordChar(c) && !std::isspace(static_cast<unsigned char>(c)) &&
          !std::strchr(":<>,&*", c)) {
        break;
      }
    }
    return at;
  }
  long MatchingOpen(long close) const {
    const char shut = code_[close], open = shut == ')' ? '(' : '{';
    int depth = 0;
    for (long k = close; k >= 0; --k) {
      if (code_[k] == shut) ++depth;
      if (code_[k] == open && --depth == 0) return k;
    }
    return -1;
  }
  // The first character after the statement, block or access label before the header.
  long HeaderStart(long word) const {
    long k = word - 1;
    while (k >= 0 && !std::strchr(";{}", code_[k]) && !LoneColon(k)) --k;
    ++k;
    while (k < word && std::isspace(static_cast<unsigned char>(code_[k]))) ++k;
    return k;
  }
  std::string QualifiedName(long end) const {
    long k = end;
    while (k >= 0 && (IsWordChar(code_[k]) || code_[k] == ':' || code_[k] == '~')) --k;
    return code_.substr(k + 1, end - k);
  }

  inline static const std::set<std::string> kQualifiers = {"const",   "override", "final",
                                                           "mutable", "volatile", "noexcept"};
  inline static const std::set<std::string> kControl = {"if",     "for",   "while",
                                                        "switch", "catch", "constexpr"};
  inline static const std::set<std::string> kAccess = {"public", "private", "protected"};
  const std::string& code_;
};

struct Body {
  int line = 0;   // of the header
  int lines = 0;  // from the header to the closing brace
  std::string name;
};

// Every outermost function body of a source (a lambda or a local class inside one is part of
// it), but the bodies that only give back a table or a text: at most two statements of their
// own, no if, for, while, switch, do, case or try among them, and no lambda inside.
std::vector<Body> FunctionBodies(std::string_view source) {
  const std::string code = CodeOnly(source).Text();
  const Headers headers(code);
  struct Open {
    bool function;
    int parens;  // open parentheses when the block opened
    Body body;
    int statements = 0;
    bool acts = false;  // holds a statement of control or a lambda
  };
  static const std::set<std::string> kActs = {"if", "for", "while", "switch", "do", "case", "try"};
  std::vector<Body> bodies;
  std::vector<Open> open;
  int parens = 0, line = 1;
  auto line_of = [&](long pos) {
    return 1 + static_cast<int>(std::count(code.begin(), code.begin() + pos, '\n'));
  };
  auto in_function = [&] {
    return std::find_if(open.begin(), open.end(), [](const Open& o) { return o.function; });
  };
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\n') ++line;
    if (c == '(') ++parens;
    if (c == ')') --parens;
    const bool own = !open.empty() && open.back().function && parens == open.back().parens;
    if (c == ';' && own) ++open.back().statements;
    if (IsWordChar(c) && (i == 0 || !IsWordChar(code[i - 1]))) {
      size_t end = i;
      while (end < code.size() && IsWordChar(code[end])) ++end;
      if (own && kActs.count(code.substr(i, end - i))) open.back().acts = true;
    }
    if (c == '{') {
      const Header h = headers.At(static_cast<long>(i));
      const auto outer = in_function();
      if (h.function && outer != open.end()) outer->acts = true;
      const bool function = h.function && outer == open.end();
      open.push_back({function, parens, {function ? line_of(h.start) : line, 0, h.name}});
    }
    if (c == '}' && !open.empty()) {
      Open o = open.back();
      open.pop_back();
      if (!o.function || (!o.acts && o.statements <= 2)) continue;
      o.body.lines = line - o.body.line + 1;
      bodies.push_back(o.body);
    }
  }
  return bodies;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every function of root/src and root/tools over kLongest lines, as "src/x.cpp:12 Name is 61
// lines".
std::vector<std::string> TooLong(const fs::path& root) {
  std::vector<std::string> too_long;
  std::vector<fs::path> files;
  for (const char* folder : {"src", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string name = fs::relative(file, root).generic_string();
    for (const Body& body : FunctionBodies(ReadAll(file))) {
      if (body.lines <= kLongest) continue;
      too_long.push_back(name + ":" + std::to_string(body.line) + " " +
                         (body.name.empty() ? "a lambda" : body.name) + " is " +
                         std::to_string(body.lines) + " lines");
    }
  }
  return too_long;
}

TEST(FunctionLengthTest, NoFunctionOfTheProgramOrTheToolIsLongerThanSixtyLines) {
  EXPECT_EQ(TooLong(kRoot), std::vector<std::string>{})
      << "split each into named functions, one for each of its steps";
}

// n lines made of `line`, each ended.
std::string Lines(int n, const std::string& line) {
  std::string text;
  for (int i = 0; i < n; ++i) text += line + "\n";
  return text;
}

TEST(FunctionLengthTest, FindsALongFunctionWhereverItsBracesStand) {
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> found;  // each long body: its name, line and length
  };
  const std::string braces_in_words =
      "  s += \"{ not a brace\";  // } nor this\n  c = '{';  /* } */ s += R\"x(})x\";\n"
      "  a += 1'000; c = '}';\n";
  const std::vector<Case> cases = {
      {"a plain function, braces in its texts, comments and directives",
       "#include <x>\n#define OPEN {\nint Long(int a,\n         int b) {\n" + braces_in_words +
           Lines(60, "  a += b;") + "}\nint Short() { return 1; }\n",
       {"Long 3 66"}},
      {"a member function in a class, a constructor with initializers",
       "class A {\n public:\n  A(int a)\n      : a_(a), b_{a} {\n" + Lines(58, "    a_ += 1;") +
           "  }\n  void Run() const& {\n" + Lines(60, "    if (a_) b_ = 2;") + "  }\n};\n",
       {"A 3 61", "Run 64 62"}},
      {"a long lambda counts in the function that holds it; a trailing return type",
       "auto F() -> int {\n  auto f = [&](int x) -> const int& {\n" + Lines(60, "    x += 1;") +
           "  };\n  return f(1);\n}\n",
       {"F 1 65"}},
      {"a function that returns a long table, but with a loop in it",
       "std::vector<int> T() {\n  std::vector<int> t = {\n" + Lines(60, "    1,") +
           "  };\n  for (int& x : t) x = 2;\n  return t;\n}\n",
       {"T 1 66"}},
      {"a long table of data is no function",
       "const int kTable[] = {\n" + Lines(80, "    1, 2, 3,") + "};\n" +
           "const std::map<int, int>& Table() {\n  static const std::map<int, int> t = {\n" +
           Lines(70, "      {1, 2},") + "  };\n  return t;\n}\n",
       {}},
      {"a long string literal is no function",
       "const char* kText = R\"(say \"F() {\n" + Lines(80, "  x = 1;") + "})\";\n" +
           "std::string Help() {\n  return\n" + Lines(70, "      \"a line of help {\\n\"") +
           "      ;\n}\n",
       {}},
      {"a namespace, a struct and an enum are no functions",
       "namespace n {\nstruct S {\n" + Lines(70, "  int a;") + "};\nenum class E : int {\n" +
           Lines(70, "  kA,") + "};\n}  // namespace n\n",
       {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const Body& b : FunctionBodies(c.source)) {
      if (b.lines > kLongest) {
        found.push_back(b.name + " " + std::to_string(b.line) + " " + std::to_string(b.lines));
      }
    }
    EXPECT_EQ(found, c.found) << c.what;
  }
}

// The check walks the sources of src and tools, .cpp and .h, and names each long function by
// file and line.
TEST(FunctionLengthTest, NamesEachLongFunctionByFileAndLine) {
  const fs::path root =
      fs::temp_directory_path() / ("torvex-lengths-" + std::to_string(::getpid()));
  fs::create_directories(root / "src" / "x");
  fs::create_directories(root / "tools");
  const std::string long_body = Lines(61, "  a += 1;");
  std::ofstream(root / "src" / "x" / "a.cpp") << "\nvoid A() {\n" << long_body << "}\n";
  std::ofstream(root / "src" / "x" / "b.h") << "inline void B() {\n" << long_body << "}\n";
  std::ofstream(root / "src" / "x" / "c.txt") << "void C() {\n" << long_body << "}\n";
  std::ofstream(root / "tools" / "d.cpp") << "void Run::D() {\n" << long_body << "}\n";
  std::ofstream(root / "tools" / "e.cpp") << "void E() {\n" << Lines(58, "  a += 1;") << "}\n";
  const std::vector<std::string> too_long = TooLong(root);
  fs::remove_all(root);
  EXPECT_EQ(too_long,
            (std::vector<std::string>{"src/x/a.cpp:2 A is 63 lines", "src/x/b.h:1 B is 63 lines",
                                      "tools/d.cpp:1 Run::D is 63 lines"}));
}

}  // namespace
}  // namespace torvex
