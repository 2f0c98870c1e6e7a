// torvex-data page: the whole record on one self-contained HTML page.
#include "page/page.h"

#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "core/cp437.h"
#include "store/settings.h"

namespace torvex::cli {

int RunPage(const Args& args) {
  const std::filesystem::path dir = DirOf(args);
  Store store;
  Settings settings;
  std::string error;
  const std::optional<StoredDate> date = LoadAtDate(args, store, settings, error);
  if (!date) return Fail(error);
  return WriteOutput(dir, args.Value("--output", ""),
                     PerformancePage(store, Cp437ToUtf8(settings.title), date->record));
}

}  // namespace torvex::cli
