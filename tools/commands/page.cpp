// torvex-data page: the whole record on one self-contained HTML page.
#include "page/page.h"

#include <cctype>

#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "core/cp437.h"
#include "store/ownfiles.h"
#include "store/settings.h"

namespace torvex::cli {

int RunPage(const Args& args) {
  const std::filesystem::path dir = DirOf(args);
  const std::string output = args.Value("--output", "-");
  const std::string format = args.Value("--format", "");
  if (output != "-" && IsOwnFile(dir, output)) {
    return Fail(output + " is one of the data folder's own files; choose another --output");
  }
  if (!format.empty() && format != "html") return Usage("--format is html", "page");
  if (format.empty() && output != "-") {
    // A name that promises another kind of file (page.png, page.pdf) would hold HTML.
    const std::string extension = std::filesystem::path(output).extension().string();
    std::string lower;
    for (char c : extension)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != ".html" && lower != ".htm") {
      return Usage(
          output + ": page writes HTML; name the file .html or .htm, or give --format html",
          "page");
    }
  }
  Store store;
  Settings settings;
  std::string error;
  const std::optional<StoredDate> date = LoadAtDate(args, store, settings, error);
  if (!date) return Fail(error);
  return WriteOutput(dir, output,
                     PerformancePage(store, Cp437ToUtf8(settings.title), date->record));
}

}  // namespace torvex::cli
