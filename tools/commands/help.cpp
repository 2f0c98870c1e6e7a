// The help of every command, made from its one description: as --help prints it, and as its
// section of the manual page.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "commands/output.h"
#include "core/nearwords.h"
#include "core/version.h"
#include "exchange/cells.h"

namespace torvex::cli {

namespace {

constexpr size_t kWidth = 79;
constexpr size_t kOptionColumn = 26;  // where an option's help starts in --help

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + separator.size();
  }
}

// The words of text in lines of at most kWidth columns, every line after the first indented by
// indent; the first continues a line that already holds used columns.
std::string Wrapped(std::string_view text, size_t indent, size_t used) {
  std::string out;
  size_t column = used;
  bool first = true;
  for (std::string_view word : Split(text, " ")) {
    if (word.empty()) continue;
    if (!first && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out + "\n";
}

// The synopsis in the pieces a line may break between: an option in brackets, an option with
// its value ("--date DATE"), a word; "|" goes with the piece after it.
std::vector<std::string> UsagePieces(std::string_view synopsis) {
  std::vector<std::string> words;
  int depth = 0;
  std::string word;
  for (char c : synopsis) {
    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    if (c != ' ' || depth > 0) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<std::string> pieces;
  std::string before;
  for (const std::string& w : words) {
    const bool value = std::isupper(static_cast<unsigned char>(w[0])) != 0;
    if (!pieces.empty() && (before == "|" || (before.starts_with("--") && value))) {
      pieces.back() += " " + w;
    } else {
      pieces.push_back(w);
    }
    before = w;
  }
  return pieces;
}

// The usage line of --help, broken between the pieces of the synopsis.
std::string WrappedUsage(const Command& c) {
  constexpr char kKept = '\x1f';  // a blank that is no place to break
  std::string text = std::string("Usage: torvex-data ") + c.name;
  for (std::string piece : UsagePieces(c.synopsis)) {
    for (char& ch : piece) ch = ch == ' ' ? kKept : ch;
    text += " " + piece;
  }
  std::string out = Wrapped(text, 8, 0);
  for (char& ch : out) ch = ch == kKept ? ' ' : ch;
  return out;
}

std::string OptionLabel(const OptionSpec& o) {
  std::string label = o.short_name ? std::string("-") + o.short_name + ", " : "    ";
  label += o.name;
  if (o.value) label += std::string(" ") + o.value;
  return label;
}

// Text for man(7): a hyphen as \-, a backslash doubled, a line never starting with a period or
// an apostrophe.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

// One line of man(7) text, never starting with a control character.
std::string RoffSafe(std::string line) {
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) line = "\\&" + line;
  return line + "\n";
}

// man(7) text as input lines of at most 80 bytes, broken between words.
std::string RoffBroken(std::string line) {
  constexpr size_t kLongest = 80;
  std::string out;
  while (line.size() > kLongest) {
    size_t space = line.rfind(' ', kLongest - 3);  // room for a leading "\&"
    // "\ " is a blank the page must not break at.
    while (space != std::string::npos && space > 0 && line[space - 1] == '\\') {
      space = line.rfind(' ', space - 1);
    }
    if (space == std::string::npos || space == 0) break;
    out += RoffSafe(line.substr(0, space));
    line.erase(0, space + 1);
  }
  return out + RoffSafe(line);
}

// Text as man(7) input lines of at most 80 bytes, broken between words.
std::string RoffLine(std::string_view text) { return RoffBroken(Roff(text)); }

// The synopsis for man(7): the blanks within a piece are ones the page never breaks at (nor
// stretches).
std::string RoffSynopsis(std::string_view synopsis) {
  std::string text;
  for (const std::string& piece : UsagePieces(synopsis)) {
    text += text.empty() ? "" : " ";
    bool first = true;
    for (std::string_view part : Split(piece, " ")) {
      text += (first ? "" : "\\ ") + Roff(part);
      first = false;
    }
  }
  return RoffBroken(text);
}

// A paragraph for man(7): one sentence a line, as man pages are written.
std::string RoffParagraph(std::string_view text) {
  std::string out, sentence;
  for (size_t i = 0; i < text.size(); ++i) {
    sentence += text[i];
    bool end = (text[i] == '.' || text[i] == ':' || text[i] == ';') && i + 1 < text.size() &&
               text[i + 1] == ' ';
    if (end) {
      out += RoffLine(sentence);
      sentence.clear();
      ++i;
    }
  }
  if (!sentence.empty()) out += RoffLine(sentence);
  return out;
}

}  // namespace

std::string CommandHelp(const Command& c) {
  std::string out = WrappedUsage(c);
  for (std::string_view paragraph : Split(c.description, "\n\n")) {
    out += "\n" + Wrapped(paragraph, 0, 0);
  }
  out += "\nOptions:\n";
  std::vector<OptionSpec> options = c.options;
  options.push_back(kHelpOption);
  options.push_back(kVersionOption);
  for (const OptionSpec& o : options) {
    std::string label = "  " + OptionLabel(o);
    if (label.size() + 2 > kOptionColumn) {
      out += label + "\n" + std::string(kOptionColumn, ' ');
    } else {
      out += label + std::string(kOptionColumn - label.size(), ' ');
    }
    out += Wrapped(o.help, kOptionColumn, kOptionColumn);
  }
  if (c.examples != nullptr && *c.examples != '\0') {
    out += "\nExample:\n";
    for (std::string_view line : Split(c.examples, "\n")) {
      if (!line.empty()) out += "  " + std::string(line) + "\n";
    }
  }
  return out + "\nThe whole manual: man torvex-data\n";
}

std::string OverviewHelp() {
  std::string out =
      "Usage: torvex-data COMMAND [OPTIONS] [DIR]\n"
      "       torvex-data COMMAND --help\n"
      "\n"
      "The companion tool of TORVEX. DIR is the data folder: left out, the folder that\n"
      "the environment variable TORVEX_DIR names, else the current folder.\n"
      "\n"
      "Commands:\n";
  for (const Command& c : Commands()) {
    std::string name = "  " + std::string(c.name);
    out += name + std::string(name.size() < 12 ? 12 - name.size() : 1, ' ');
    out += Wrapped(c.summary, 12, 12);
  }
  out +=
      "\n"
      "Options:\n"
      "  -h, --help     show this help, or with a command that command's help\n"
      "  -V, --version  show the version, the copyright and the licence\n"
      "\n"
      "Exit status: 0 done, 1 refused or failed, 2 bad usage (a malformed value too).\n"
      "Each command with examples, files and locking:  man torvex-data\n";
  return out;
}

std::string VersionText() {
  return std::string("torvex-data ") + kVersionNumber + "\n" + kCopyrightLines;
}

// The row of help in the commands table: its help, options and examples.
const Command kHelpCommand = {
    "help",
    "[COMMAND]",
    "show the list of commands, or one command's help",
    "Prints the list of commands, or with COMMAND that command's help, as torvex-data "
    "COMMAND --help (or -h) does. torvex-data --help (or -h) alone prints the list, and "
    "torvex-data --version (or -V) the version, the copyright and the licence. These two "
    "may be shortened as every long option may (--vers), and a command takes them anywhere "
    "among its words: --help shows its help even beside a mistyped option.",
    {},
    "torvex-data help report",
    RunHelp};

int RunHelp(const Args& args) {
  if (args.positional.empty()) return WriteOutput(".", "", OverviewHelp());
  const std::string& name = args.positional[0];
  const Command* command = FindCommand(name);
  if (command == nullptr) {
    std::vector<std::string> names;
    for (const Command& c : Commands()) names.push_back(c.name);
    return Usage("unknown command " + exchange::Quoted(name) + DidYouMean(name, names));
  }
  return WriteOutput(".", "", CommandHelp(*command));
}

std::string CommandManSection(const Command& c) {
  // The synopsis as a paragraph of its own, so that a long one wraps, between its options.
  std::string out = ".SS " + std::string(c.name) + "\n.B torvex\\-data " + c.name + "\n" +
                    RoffSynopsis(c.synopsis);
  for (std::string_view paragraph : Split(c.description, "\n\n")) {
    out += ".PP\n" + RoffParagraph(paragraph);
  }
  for (const OptionSpec& o : c.options) {
    out += ".TP\n";
    std::string label = "\\fB" + Roff(o.name) + "\\fR";
    if (o.short_name) label = "\\fB\\-" + std::string(1, o.short_name) + "\\fR, " + label;
    if (o.value) label += " \\fI" + Roff(o.value) + "\\fR";
    out += label + "\n" + RoffParagraph(o.help);
  }
  if (c.examples != nullptr && *c.examples != '\0') {
    out += ".PP\n.RS 4\n.nf\n";
    for (std::string_view line : Split(c.examples, "\n")) {
      if (!line.empty()) out += RoffLine(line);
    }
    out += ".fi\n.RE\n";
  }
  return out;
}

}  // namespace torvex::cli

namespace torvex::cli {

std::string WithCommandsSection(const std::string& page) {
  const std::string heading = ".SH COMMANDS\n";
  size_t start = page.find(heading);
  if (start == std::string::npos) return page;
  start += heading.size();
  size_t end = page.find("\n.SH ", start);
  end = end == std::string::npos ? page.size() : end + 1;
  std::string sections;
  for (const Command& c : Commands()) sections += CommandManSection(c);
  return page.substr(0, start) + sections + page.substr(end);
}

}  // namespace torvex::cli
