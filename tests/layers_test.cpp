// The layers point down only. Every folder of src/ has its place in the table below, from the
// bottom; a file may include its own folder and the folders its row names, nothing above.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(__FILE__).parent_path().parent_path();

using Folders = std::set<std::string>;

const Folders kFloors = {"core", "platform", "store", "ui", "entry", "performance"};
const Folders kFormats = {"exchange", "analyses", "chart", "page"};
const Folders kScreens = {"funds", "prices", "dividends", "tables", "settings", "help"};

Folders Join(std::initializer_list<Folders> parts) {
  Folders all;
  for (const Folders& p : parts) all.insert(p.begin(), p.end());
  return all;
}

// What each folder may include besides itself.
const std::map<std::string, Folders>& Below() {
  static const std::map<std::string, Folders> below = {
      {"core", {}},
      {"platform", {"core"}},
      {"store", {"core", "platform"}},
      {"ui", {"core", "platform", "store"}},
      {"entry", {"core", "platform", "store", "ui"}},
      // The computation stands on the record alone: the formats use it and never a screen.
      {"performance", {"core", "platform", "store"}},
      {"exchange", {"core", "platform", "store", "performance"}},
      {"analyses", {"core", "platform", "store", "performance", "exchange"}},
      {"chart", {"core", "platform", "store", "performance", "exchange"}},
      {"page", {"core", "platform", "store", "performance", "exchange", "analyses", "chart"}},
      // A screen uses the floors and the formats; where one screen is built on another, that
      // one sibling is named.
      {"funds", Join({kFloors, kFormats})},
      {"prices", Join({kFloors, kFormats})},
      {"dividends", Join({kFloors, kFormats})},
      {"tables", Join({kFloors, kFormats})},
      {"settings", Join({kFloors, kFormats, {"funds"}})},
      {"help", Join({kFloors, kFormats})},
      {"wiring", Join({kFloors, kFormats, kScreens})},
      {"main.cpp", Join({kFloors, kFormats, kScreens, {"wiring"}})},
  };
  return below;
}

struct Include {
  std::string file;    // as the repository names it
  std::string header;  // as written ("core/cp437.h")
};

std::vector<Include> OwnIncludes(const fs::path& file) {
  std::ifstream in(file);
  std::vector<Include> found;
  const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (std::string line; std::getline(in, line);) {
    if (std::smatch m; std::regex_search(line, m, include_line)) {
      found.push_back({fs::relative(file, kRoot).string(), m[1]});
    }
  }
  return found;
}

std::string FolderOf(const std::string& header) {
  const size_t slash = header.find('/');
  return slash == std::string::npos ? "" : header.substr(0, slash);
}

// The folder (or main.cpp) a source below src belongs to.
std::string LayerOf(const fs::path& src, const fs::path& file) {
  return fs::relative(file, src).begin()->string();
}

// Every include of src/ that goes up, or into a folder the table does not place, as
// "file includes header".
std::vector<std::string> UpwardIncludes(const fs::path& src) {
  std::vector<std::string> wrong;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string layer = LayerOf(src, entry.path());
    const auto row = Below().find(layer);
    for (const Include& inc : OwnIncludes(entry.path())) {
      const std::string to = FolderOf(inc.header);
      const bool allowed = row != Below().end() && (to == layer || row->second.count(to) > 0);
      if (!allowed) wrong.push_back(inc.file + " includes " + inc.header);
    }
  }
  return wrong;
}

TEST(LayersTest, EveryIncludeOfTheProgramPointsDown) {
  EXPECT_EQ(UpwardIncludes(kRoot / "src"), std::vector<std::string>{});
}

TEST(LayersTest, EveryFolderOfTheProgramHasItsPlace) {
  for (const auto& entry : fs::directory_iterator(kRoot / "src")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(Below().count(name) > 0) << name << " has no place in the table of layers";
  }
}

// Within a folder the files stand one above another too: no file (a header with its source)
// includes one that includes it back, however far round. The first such cycle of the files of
// folder below src, as "store/a -> store/b -> store/a", or "" when there is none.
std::string IncludeCycleWithin(const fs::path& src, const std::string& folder) {
  std::map<std::string, std::set<std::string>> uses;  // "store/backups/names" -> what it includes
  for (const auto& entry : fs::recursive_directory_iterator(src / folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string from = fs::relative(entry.path(), src).replace_extension().string();
    std::set<std::string>& to = uses[from];
    for (const Include& inc : OwnIncludes(entry.path())) {
      const std::string header = fs::path(inc.header).replace_extension().string();
      if (header != from && FolderOf(inc.header) == folder) to.insert(header);
    }
  }
  std::map<std::string, int> state;  // 1: on the path being followed, 2: leads to no cycle
  std::vector<std::string> path;
  std::function<std::string(const std::string&)> follow = [&](const std::string& file) {
    state[file] = 1;
    path.push_back(file);
    if (const auto it = uses.find(file); it != uses.end()) {
      for (const std::string& next : it->second) {
        if (state[next] == 1) {
          std::string cycle;
          for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) {
            cycle += *at + " -> ";
          }
          return cycle + next;
        }
        if (state[next] == 0) {
          if (std::string cycle = follow(next); !cycle.empty()) return cycle;
        }
      }
    }
    state[file] = 2;
    path.pop_back();
    return std::string();
  };
  for (const auto& [file, to] : uses) {
    if (state[file] != 0) continue;
    if (std::string cycle = follow(file); !cycle.empty()) return cycle;
  }
  return "";
}

TEST(LayersTest, NoFileOfTheStoreOrTheExchangeIncludesOneThatIncludesItBack) {
  for (const char* folder : {"store", "exchange"}) {
    EXPECT_EQ(IncludeCycleWithin(kRoot / "src", folder), "") << folder;
  }
}

// The check finds a cycle that runs through a source file and a folder within the folder.
TEST(LayersTest, AnIncludeCycleWithinAFolderIsFound) {
  const fs::path src = fs::temp_directory_path() / ("torvex-cycle-" + std::to_string(::getpid()));
  fs::create_directories(src / "store" / "backups");
  std::ofstream(src / "store" / "a.h") << "#include \"store/b.h\"\n";
  std::ofstream(src / "store" / "b.h") << "#include \"store/store.h\"\n";
  std::ofstream(src / "store" / "b.cpp")
      << "#include \"store/b.h\"\n#include \"store/backups/c.h\"\n";
  std::ofstream(src / "store" / "backups" / "c.cpp") << "#include \"store/a.h\"\n";
  std::ofstream(src / "store" / "d.cpp") << "#include \"store/a.h\"\n#include \"core/x.h\"\n";
  const std::string cycle = IncludeCycleWithin(src, "store");
  fs::remove(src / "store" / "backups" / "c.cpp");
  const std::string without = IncludeCycleWithin(src, "store");
  fs::remove_all(src);
  EXPECT_EQ(cycle, "store/a -> store/b -> store/backups/c -> store/a");
  EXPECT_EQ(without, "");
}

// torvex-data is on top: it may include any floor of the program, never the other way round
// (checked above: no row names tools), and only its own headers besides.
TEST(LayersTest, TheToolIncludesOnlyTheProgramsFoldersAndItsOwn) {
  Folders known = {"commands", ""};
  for (const auto& [name, below] : Below()) known.insert(name);
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / "tools")) {
    if (!entry.is_regular_file()) continue;
    for (const Include& inc : OwnIncludes(entry.path())) {
      EXPECT_TRUE(known.count(FolderOf(inc.header)) > 0) << inc.file << " includes " << inc.header;
    }
  }
}

// The check itself finds an include that goes up: a store file that reaches for a screen.
TEST(LayersTest, AnUpwardIncludeIsFound) {
  const fs::path src = fs::temp_directory_path() / ("torvex-layers-" + std::to_string(::getpid()));
  fs::create_directories(src / "store");
  fs::create_directories(src / "tables");
  std::ofstream(src / "store" / "x.cpp") << "#include \"store/x.h\"\n#include \"ui/screen.h\"\n";
  std::ofstream(src / "tables" / "y.cpp") << "#include \"store/x.h\"\n";
  std::vector<std::string> wrong;
  for (const std::string& w : UpwardIncludes(src)) wrong.push_back(w.substr(w.find(" includes")));
  fs::remove_all(src);
  EXPECT_EQ(wrong, std::vector<std::string>{" includes ui/screen.h"});
}

}  // namespace
}  // namespace torvex
