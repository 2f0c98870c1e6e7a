// One fuzz input through the loader: the first byte picks a data file (0 to 4, in load order),
// torvex.ini (5), the commit record that recovery reads (6) or the archive (7); the rest is that
// file's bytes.
// Whatever the bytes, the loader either refuses them with a LoadError or loads them; a loaded file
// is written back byte for byte, and a store that passes the checks keeps the rules the screens
// rely on. A broken rule aborts. Shared by the fuzzer and by the test that replays the inputs kept
// in fuzz/regressions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "demodata.h"
#include "store/archive.h"
#include "store/ownfiles.h"
#include "store/recovery.h"
#include "store/settings.h"
#include "store/store.h"

namespace torvex::fuzz {

inline const Store& DemoStore() {
  static const Store demo = [] {
    Store s;
    FillDemo(s);
    return s;
  }();
  return demo;
}

inline void Require(bool rule) {
  if (!rule) std::abort();
}

inline int LoadOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 8;
  if (which == 7) {
    // An archive that reads is written so that it reads back as what was written.
    Archive archive;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const Store no_record;
    std::vector<LoadError> faults = ParseArchive(text, no_record, false, archive).faults;
    for (const LoadError& e : faults) Require(e.file() == kArchiveFile);
    if (faults.empty()) {
      const std::vector<uint8_t> bytes = EncodeArchive(archive);
      Archive again;
      Require(
          ParseArchive(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       no_record, false, again)
              .faults.empty());
      Require(EncodeArchive(again) == bytes);
    }
    return 0;
  }
  if (which == 6) {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (auto entries = ParseCommitRecord(text)) {
      // Only a record exactly as a save writes it is complete.
      // The five files and the archive at most.
      Require(!entries->empty() && entries->size() <= kDataFiles.size() + 1);
      Require(EncodeCommitRecord(*entries) == text);
    }
    return 0;
  }
  if (which == 5) {
    try {
      Settings settings =
          ParseSettings(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
      Require(settings.title.size() <= static_cast<size_t>(kMaxTitleLength));
      Require(settings.title.empty() || settings.title.back() != ' ');
      Require(!settings.printer.empty());
    } catch (const LoadError& e) {
      Require(std::string(e.what()).rfind(kSettingsFile, 0) == 0);
    }
    return 0;
  }
  const DataFileSpec& spec = kDataFiles[which];
  const std::vector<uint8_t> image(data + 1, data + size);
  Store store = DemoStore();
  try {
    LoadFileImage(store, spec.file, image);
  } catch (const LoadError& e) {
    Require(e.file() == spec.name);
    return 0;
  }
  // Written back byte for byte, but for the offset field, which is ignored and always written
  // with its fixed value.
  std::vector<uint8_t> again = EncodeFile(store, spec.file);
  Require(again.size() == image.size() && again[0] == image[0] && again[1] == image[1] &&
          again[2] == image[2] && std::equal(again.begin() + 5, again.end(), image.begin() + 5));
  try {
    CheckContents(store);
  } catch (const LoadError&) {
    return 0;
  }
  store.BuildDisplayOrder();
  const int count = store.FundCount();
  Require(count >= 0 && count <= kMaxFunds);
  std::vector<bool> seen(kMaxFunds + 1, false);
  for (int p = 1; p <= count; ++p) {
    int slot = store.DisplayOrder(p);
    Require(slot >= 1 && slot <= count && !seen[slot]);
    seen[slot] = true;
  }
  for (int j = 1; j <= kTablesRecords; ++j) {
    for (int16_t period : store.Tables(j).periods) Require(period >= 0 && period <= 120);
  }
  return 0;
}

}  // namespace torvex::fuzz
