// The one option parser of torvex-data, on glibc's getopt_long, so that the command line
// behaves as the GNU tools and git do.
#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "core/nearwords.h"
#include "exchange/cells.h"

namespace torvex::cli {

namespace {

constexpr int kLongOnly = 256;  // getopt_long's code for the option at index i: kLongOnly + i

struct OptionTable {
  std::vector<OptionSpec> specs;  // the command's options, then --help and --version
  std::vector<option> longs;
  std::string shorts;
};

OptionTable TableFor(const Command& command) {
  OptionTable t;
  t.specs = command.options;
  t.specs.push_back(kHelpOption);
  t.specs.push_back(kVersionOption);
  // "-": the folder is handed over in its place among the options; ":": a missing value is
  // told from an unknown option.
  t.shorts = "-:";
  for (size_t i = 0; i < t.specs.size(); ++i) {
    const OptionSpec& s = t.specs[i];
    t.longs.push_back({s.name + 2, s.value ? required_argument : no_argument, nullptr,
                       kLongOnly + static_cast<int>(i)});
    if (s.short_name != 0) {
      t.shorts += s.short_name;
      if (s.value) t.shorts += ':';
    }
  }
  t.longs.push_back({nullptr, 0, nullptr, 0});
  return t;
}

// The spec a getopt_long result stands for, or nullptr.
const OptionSpec* SpecOf(const OptionTable& t, int code) {
  if (code >= kLongOnly && code < kLongOnly + static_cast<int>(t.specs.size())) {
    return &t.specs[static_cast<size_t>(code - kLongOnly)];
  }
  for (const OptionSpec& s : t.specs) {
    if (s.short_name != 0 && s.short_name == code) return &s;
  }
  return nullptr;
}

// Why getopt_long refused a long option it did not take: two or more names start with what
// was typed, or none does.
std::string LongOptionProblem(const OptionTable& t, const std::string& word) {
  std::string typed = word.substr(0, word.find('='));
  std::vector<std::string> matches;
  for (const OptionSpec& s : t.specs) {
    if (std::string(s.name).rfind(typed, 0) == 0) matches.push_back(s.name);
  }
  if (matches.size() < 2) {
    std::vector<std::string> names;
    for (const OptionSpec& s : t.specs) names.push_back(s.name);
    return "unknown option " + typed + DidYouMean(typed, names);
  }
  std::string list;
  for (const std::string& m : matches) list += (list.empty() ? "" : ", ") + m;
  return "option " + typed + " is ambiguous (" + list + ")";
}

std::string ShortName(int c) { return std::string("-") + static_cast<char>(c); }

// What getopt_long's '?' or ':' for word means.
std::string OptionProblem(const OptionTable& t, int c, const std::string& word) {
  const OptionSpec* spec = SpecOf(t, optopt);
  if (c == ':') return std::string(spec ? spec->name : "option") + " needs a value";
  if (spec != nullptr && optopt >= kLongOnly) return std::string(spec->name) + " takes no value";
  if (optopt != 0) return "unknown option " + ShortName(optopt);
  return LongOptionProblem(t, word);
}

bool IsFolder(const char* word) {
  struct stat st {};
  return stat(word, &st) == 0 && S_ISDIR(st.st_mode);
}

// "a, b or c"
std::string Alternatives(const std::vector<std::string>& words) {
  std::string list;
  for (size_t i = 0; i < words.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  }
  return list;
}

// Why an option's value cannot be used: empty, not one of its words, or not of its shape; ""
// when it can.
std::string ValueProblem(const OptionSpec& spec, const std::string& value) {
  const std::string name = spec.name;
  if (value.empty()) return name + " needs a value, not an empty one";
  if (spec.choices != nullptr) {
    std::vector<std::string> words;
    for (std::string_view rest = spec.choices;;) {
      const size_t bar = rest.find('|');
      words.emplace_back(rest.substr(0, bar));
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    if (std::find(words.begin(), words.end(), value) == words.end()) {
      return name + ": " + exchange::Quoted(value) + " is not " + Alternatives(words) +
             DidYouMean(value, words);
    }
  }
  if (spec.check != nullptr) {
    if (std::string why = spec.check(value); !why.empty()) return name + ": " + why;
  }
  return "";
}

// Why the words besides the options are too many for the command, or "".
std::string TooManyWords(const Command& command, const Args& args) {
  if (args.positional.size() <= command.max_words) return "";
  return command.max_words == 1
             ? "more than one folder given (" + args.positional[0] + ", " + args.positional[1] + ")"
             : "too many words given (" + args.positional.back() + ")";
}

}  // namespace

Parsed ParseCommandLine(const Command& command, const std::vector<std::string>& words, Args& args,
                        std::string& problem) {
  OptionTable t = TableFor(command);
  std::vector<std::string> storage;
  storage.push_back(std::string("torvex-data ") + command.name);
  storage.insert(storage.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& word : storage) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());
  optind = 0;  // a fresh scan each time (glibc)
  opterr = 0;  // the problems are worded here
  bool help = false, version = false;
  // The first problem is told, unless a --help or --version follows it: the scan goes on.
  auto bad = [&problem](std::string why) {
    if (problem.empty()) problem = std::move(why);
  };
  // An option whose value is named "FILE..." also takes the words after it, up to the next
  // option or a folder (which no such file is), so that a shell pattern gives it every file
  // and the data folder may still follow.
  const OptionSpec* taking_words = nullptr;
  for (;;) {
    int index = -1;
    int c = getopt_long(argc, argv.data(), t.shorts.c_str(), t.longs.data(), &index);
    if (c == -1) break;
    if (c == 1) {
      if (taking_words != nullptr && !IsFolder(optarg)) {
        if (std::string why = ValueProblem(*taking_words, optarg); !why.empty()) bad(why);
        args.options.emplace_back(taking_words->name, optarg);
      } else {
        args.positional.push_back(optarg);
        taking_words = nullptr;
      }
      continue;
    }
    if (c == '?' || c == ':') {
      bad(OptionProblem(t, c, argv[optind - 1] != nullptr ? argv[optind - 1] : ""));
      continue;
    }
    const OptionSpec* spec = SpecOf(t, c);
    if (spec == nullptr) continue;
    taking_words = spec->value && std::string_view(spec->value).ends_with("...") ? spec : nullptr;
    help = help || std::string_view(spec->name) == kHelpOption.name;
    version = version || std::string_view(spec->name) == kVersionOption.name;
    if (help || version) continue;
    if (spec->value != nullptr) {
      if (std::string why = ValueProblem(*spec, optarg); !why.empty()) bad(why);
    }
    args.options.emplace_back(spec->name, spec->value ? optarg : "");
  }
  // What follows "--" is never an option.
  for (int i = optind; i < argc; ++i) args.positional.push_back(argv[i]);
  if (help || version) {
    problem.clear();
    return help ? Parsed::kHelp : Parsed::kVersion;
  }
  if (problem.empty()) problem = TooManyWords(command, args);
  return problem.empty() ? Parsed::kRun : Parsed::kBadUsage;
}

const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace torvex::cli
