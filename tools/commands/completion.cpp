// The bash completions, written as plain bash with no helper of the bash-completion package,
// so that they work whether or not it is loaded.
#include "commands/completion.h"

#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"

namespace torvex::cli {

namespace {

constexpr std::string_view kHeader =
    "# bash completion for torvex-data, made by `make man` from the commands' descriptions\n"
    "# (those that --help prints); a test fails while this file is behind them.\n"
    "\n"
    "_torvex_data_words() {\n"
    "  mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$cur\")\n"
    "}\n"
    "\n"
    "_torvex_data_files() {\n"
    "  compopt -o filenames 2>/dev/null\n"
    "  mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
    "}\n"
    "\n"
    "_torvex_data_folders() {\n"
    "  compopt -o filenames 2>/dev/null\n"
    "  mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
    "}\n"
    "\n"
    "# The names of the backups in the data folder $1 (0042_2026-12-24_001512, and the earlier\n"
    "# 2026-12-24_001512 and 2026-12-24_001512-2), added to what is offered already. compgen\n"
    "# lists the folders, as no pattern does under failglob or nullglob.\n"
    "_torvex_data_backups() {\n"
    "  local names=() name\n"
    "  while IFS= read -r name; do\n"
    "    name=${name##*/}\n"
    "    [[ $name =~ ^([0-9]+_)?[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}(-[0-9]+)?$ ]] &&\n"
    "      names+=(\"$name\")\n"
    "  done < <(compgen -d -- \"$1/backups/\")\n"
    "  mapfile -t -O ${#COMPREPLY[@]} COMPREPLY < <(compgen -W \"${names[*]}\" -- \"$cur\")\n"
    "}\n"
    "\n"
    "_torvex_data() {\n"
    "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i\n"
    "  COMPREPLY=()\n"
    "  # bash breaks \"--format=cs\" into --format, = and cs.\n"
    "  if [[ $cur == = ]]; then\n"
    "    cur=\n"
    "  elif [[ $prev == = ]] && ((COMP_CWORD > 2)); then\n"
    "    prev=${COMP_WORDS[COMP_CWORD-2]}\n"
    "  fi\n";

constexpr std::string_view kFooter =
    "  _torvex_data_folders\n"
    "}\n"
    "\n"
    "complete -F _torvex_data torvex-data\n";

std::string CommandWords() {
  std::string words;
  for (const Command& c : Commands()) words += (words.empty() ? "" : " ") + std::string(c.name);
  return words;
}

// The word --format and, when there is one, its short form: "report --format" | "report -f".
std::string Patterns(const Command& c, const OptionSpec& o) {
  std::string pattern = "\"" + std::string(c.name) + " " + o.name + "\"";
  if (o.short_name != 0) pattern += " | \"" + std::string(c.name) + " -" + o.short_name + "\"";
  return pattern;
}

// What follows an option that takes a value: one of its words, a file, a folder, or nothing
// that could be guessed (a date, a number, a name).
std::string ValueCases() {
  std::string out = "  case \"${COMP_WORDS[1]} $prev\" in\n";
  std::string files, folders, others;
  auto add = [](std::string& list, const std::string& pattern) {
    list += (list.empty() ? "    " : " | \\\n    ") + pattern;
  };
  for (const Command& c : Commands()) {
    for (const OptionSpec& o : c.options) {
      if (o.value == nullptr) continue;
      const std::string value = o.value;
      if (o.choices != nullptr) {
        std::string words = o.choices;
        for (char& ch : words) ch = ch == '|' ? ' ' : ch;
        out += "    " + Patterns(c, o) + ") _torvex_data_words \"" + words + "\"; return 0 ;;\n";
      } else if (value.find("FILE") != std::string::npos) {
        add(files, Patterns(c, o));
      } else if (value.find("DIR") != std::string::npos) {
        add(folders, Patterns(c, o));
      } else {
        add(others, Patterns(c, o));
      }
    }
  }
  if (!files.empty()) out += files + ") _torvex_data_files; return 0 ;;\n";
  if (!folders.empty()) out += folders + ") _torvex_data_folders; return 0 ;;\n";
  if (!others.empty()) out += others + ") return 0 ;;\n";
  return out + "  esac\n";
}

// The words after an option that takes several files (--quotes FILE...), up to the next
// option, are files too.
std::string SeveralFilesCase() {
  std::string patterns;
  for (const Command& c : Commands()) {
    for (const OptionSpec& o : c.options) {
      const std::string_view value = o.value != nullptr ? o.value : "";
      if (value.find("FILE") == value.npos || !value.ends_with("...")) continue;
      patterns += (patterns.empty() ? "" : " | ") + Patterns(c, o);
    }
  }
  if (patterns.empty()) return "";
  return "  for ((i = COMP_CWORD - 1; i > 1; i--)); do\n"
         "    [[ ${COMP_WORDS[i]} == -* ]] && break\n"
         "  done\n"
         "  case \"${COMP_WORDS[1]} ${COMP_WORDS[i]}\" in\n"
         "    " +
         patterns +
         ") _torvex_data_files; return 0 ;;\n"
         "  esac\n";
}

std::string OptionCases() {
  std::string out =
      "  if [[ $cur == -* ]]; then\n"
      "    case ${COMP_WORDS[1]} in\n";
  for (const Command& c : Commands()) {
    std::string names;
    for (const OptionSpec& o : c.options) names += std::string(o.name) + " ";
    out += "      " + std::string(c.name) + ") _torvex_data_words \"" + names +
           "--help --version\" ;;\n";
  }
  return out +
         "    esac\n"
         "    return 0\n"
         "  fi\n";
}

// The words of a command that takes a backup's name after the folder: before a folder is
// typed, the folders and the backups of TORVEX_DIR's folder or the current one; after it, the
// backups of that folder.
std::string BackupNameCases() {
  std::string names;
  for (const Command& c : Commands()) {
    if (c.takes_backup_name) names += (names.empty() ? "" : " | ") + std::string(c.name);
  }
  if (names.empty()) return "";
  return "  case ${COMP_WORDS[1]} in\n"
         "    " +
         names +
         ")\n"
         "      local folder= word\n"
         "      for ((i = 2; i < COMP_CWORD; i++)); do\n"
         "        word=${COMP_WORDS[i]}\n"
         "        [[ $word == -* ]] && continue\n"
         "        [[ -z $folder && -d $word ]] || return 0\n"
         "        folder=$word\n"
         "      done\n"
         "      [[ -z $folder ]] && _torvex_data_folders\n"
         "      _torvex_data_backups \"${folder:-${TORVEX_DIR:-.}}\"\n"
         "      return 0 ;;\n"
         "  esac\n";
}

}  // namespace

std::string DataCompletion() {
  std::string out(kHeader);
  out +=
      "  if ((COMP_CWORD == 1)); then\n"
      "    if [[ $cur == -* ]]; then\n"
      "      _torvex_data_words \"--help --version\"\n"
      "    else\n"
      "      _torvex_data_words \"" +
      CommandWords() +
      "\"\n"
      "    fi\n"
      "    return 0\n"
      "  fi\n"
      "  case ${COMP_WORDS[1]} in\n"
      "    help | --help | -h)\n"
      "      if ((COMP_CWORD == 2)); then\n"
      "        if [[ $cur == -* ]]; then _torvex_data_words \"--help --version\"\n"
      "        else _torvex_data_words \"" +
      CommandWords() +
      "\"; fi\n"
      "      fi\n"
      "      return 0 ;;\n"
      "  esac\n"
      "  # After -- every word is the folder.\n"
      "  for ((i = 2; i < COMP_CWORD; i++)); do\n"
      "    [[ ${COMP_WORDS[i]} == -- ]] && { _torvex_data_folders; return 0; }\n"
      "  done\n";
  out += ValueCases() + OptionCases() + SeveralFilesCase() + BackupNameCases();
  return out + std::string(kFooter);
}

std::string TorvexCompletion() {
  return "# bash completion for torvex, made by `make man` beside torvex-data's.\n"
         "\n"
         "_torvex() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
         "  COMPREPLY=()\n"
         "  ((COMP_CWORD == 1)) && mapfile -t COMPREPLY < <(compgen -W \"--help --version\" -- "
         "\"$cur\")\n"
         "  return 0\n"
         "}\n"
         "\n"
         "complete -F _torvex torvex\n";
}

}  // namespace torvex::cli
