// Writes the fuzzer's seeds into a folder: each demo data file, the demo torvex.ini and a commit
// record, each behind the byte that picks its loader (see loader_target.h).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "store/archive.h"
#include "store/ownfiles.h"
#include "store/store.h"
#include "store/recovery.h"
#include "store/settings.h"
#include "demodata.h"

int main(int argc, char** argv) {
  using namespace torvex;
  if (argc != 2) {
    std::fprintf(stderr, "usage: torvex_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  Store store;
  FillDemo(store);
  auto put = [&](const std::string& name, int which, const std::string& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out << static_cast<char>(which) << bytes;
    return static_cast<bool>(out);
  };
  bool ok = true;
  std::vector<CommitEntry> entries;
  for (size_t i = 0; i < kDataFiles.size(); ++i) {
    std::vector<uint8_t> image = EncodeFile(store, kDataFiles[i].file);
    ok = put(kDataFiles[i].name, static_cast<int>(i), std::string(image.begin(), image.end())) &&
         ok;
    entries.push_back({kDataFiles[i].file, static_cast<uint32_t>(image.size()),
                       Crc32(image.data(), image.size())});
  }
  ok = put(kSettingsFile, 5, SettingsFileText(kDemoTitle)) && ok;
  ok = put(kCommitRecordName + 1, 6, EncodeCommitRecord(entries)) && ok;
  Archive archive;
  archive.funds = {"Demo Growth Fund", "Smith, Jones Fund"};
  archive.index_name = "Demo Stock Index";
  archive.dates.push_back({{1.0f, DateText::From("01/31/80")}, {10.25f, 0.1f}, 107.94f});
  archive.dividends["Demo Income Fund"].push_back({0.0112f, 1.5f, DateText::From("02/15/80")});
  const std::vector<uint8_t> archive_bytes = EncodeArchive(archive);
  ok = put(kArchiveFile, 7, std::string(archive_bytes.begin(), archive_bytes.end())) && ok;
  return ok ? 0 : 1;
}
