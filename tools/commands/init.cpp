// torvex-data init: a fresh set of the five data files and torvex.ini.
#include <cstdio>
#include <fstream>

#include "commands/commands.h"
#include "core/datastore.h"
#include "core/folderlock.h"
#include "core/recovery.h"
#include "core/settings.h"
#include "demodata.h"

namespace torvex::cli {

int RunInit(const Args& args) {
  std::filesystem::path dir = DirOf(args);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail(dir.string() + ": " + ec.message());
  FolderLock lock;
  if (std::string busy = lock.Acquire(dir); !busy.empty()) return Fail(busy);
  try {
    if (std::string notice = RecoverFolder(dir); !notice.empty())
      std::printf("%s\n", notice.c_str());
  } catch (const LoadError& e) {
    return Fail(e.what());
  }
  for (const DataFileSpec& spec : kDataFiles) {
    if (std::filesystem::exists(dir / spec.name)) {
      return Fail((dir / spec.name).string() + " already exists; init never overwrites data files");
    }
  }
  Store store;
  store.dir = dir;
  bool demo = args.Has("--demo");
  if (demo) {
    FillDemo(store);
  } else {
    FillInitial(store);
  }
  try {
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
  } catch (const SaveError& e) {
    return Fail(e.what());
  }
  std::filesystem::path ini = dir / kSettingsFile;
  if (!std::filesystem::exists(ini)) {
    std::string title = args.Value("--title", demo ? kDemoTitle : "");
    std::ofstream out(ini);
    out << SettingsFileText(title);
    if (!out) return Fail(ini.string() + ": cannot write");
  }
  std::printf("Created the %s data files in %s\n", demo ? "demo" : "initial", dir.c_str());
  return 0;
}

}  // namespace torvex::cli
