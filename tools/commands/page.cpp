// torvex-data page: the whole record on one self-contained HTML page.
#include "page/page.h"

#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "core/cp437.h"
#include "core/settings.h"

namespace torvex::cli {

int RunPage(const Args& args) {
  const std::filesystem::path dir = DirOf(args);
  Store store;
  Settings settings;
  if (std::string error; !LoadForReading(dir, store, &settings, error)) return Fail(error);
  std::string error;
  const std::optional<StoredDate> date = ResolveStoredDate(store, args.Value("--date", ""), error);
  if (!date) return Fail(error);
  return WriteOutput(dir, args.Value("--output", ""),
                     PerformancePage(store, Cp437ToUtf8(settings.title), date->record));
}

}  // namespace torvex::cli
