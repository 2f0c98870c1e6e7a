// A fund's dividend record on screen: three funds with dividends, fund 2 the one on view, and a
// check that a change wrote exactly what it should to the five files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/datevalue.h"
#include "dividends/record.h"
#include "support/test_app.h"
#include "wiring/menuwiring.h"

namespace torvex::testing {

// A fund's dated entries, newest first, as date text and fraction.
using Record = std::vector<std::pair<std::string, float>>;

// `count` quarterly dates on the 15th, newest first, from the newest month/year back.
inline Record Quarterly(int count, int newest_year, int newest_month, float first_fraction) {
  Record record;
  int m = newest_year * 12 + newest_month - 1;
  for (int k = 0; k < count; ++k, m -= 3) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/15/%02d", m % 12 + 1, (m / 12) % 100);
    record.emplace_back(text, first_fraction + 0.0001f * static_cast<float>(k));
  }
  return record;
}

inline void PutRecord(Store& store, int slot, const Record& record) {
  for (int k = 1; k <= kDividendEntries; ++k) {
    store.Dividend(k, slot) = DividendEntry{0.0f, 0.0f, DateText::From(kEmptyDateMarker)};
  }
  int k = 1;
  for (const auto& [text, fraction] : record) {
    store.Dividend(k++, slot) =
        DividendEntry{fraction, *DateValueOfText(text), DateText::From(text)};
  }
}

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DividendRecordTest : public ScreenTest {
 protected:
  static constexpr int kSlot = 2;  // the fund on view

  DividendRecordTest() {
    AddFunds(store, 3);
    MonthEndDates(store, 6, 1995, 6);
    for (int d = 1; d <= 6; ++d) {
      for (int s = 1; s <= 3; ++s) store.Price(d, s) = 10.0f + static_cast<float>(d * s);
      store.Price(d, kIndexSeries) = 400.0f + static_cast<float>(d);
    }
    PutRecord(store, 1, Quarterly(51, 1995, 6, 0.01f));
    PutRecord(store, 3, {{"05/31/95", 0.02f}});
    InstallNumberHelp(app);
    Give({{"06/15/95", 0.0125f}, {"03/15/95", 0.0250f}, {"12/15/94", 0.0375f}});
  }

  // Fund 2's record, saved to disk; the files as they are now are what later checks compare to.
  void Give(const Record& record) {
    PutRecord(store, kSlot, record);
    SaveAll();
    before_ = store;
    for (const DataFileSpec& spec : kDataFiles) {
      files_[static_cast<size_t>(spec.file)] = FileBytes(dir.path() / spec.name);
    }
  }

  // A fresh load shows fund 2 with exactly these entries; every other fund's entries and the
  // other four files are as they were.
  void ExpectOnDisk(const Record& fund2) {
    Store expected = before_;
    PutRecord(expected, kSlot, fund2);
    Store disk = Reload();
    for (int k = 1; k <= kDividendEntries; ++k) {
      const DividendEntry& got = disk.Dividend(k, kSlot);
      const DividendEntry& want = expected.Dividend(k, kSlot);
      EXPECT_EQ(got.date_text, want.date_text.View()) << "entry " << k;
      EXPECT_EQ(got.date_value, want.date_value) << "entry " << k;
      EXPECT_EQ(got.fraction, want.fraction) << "entry " << k;
    }
    EXPECT_EQ(EncodeTable(disk, DataFile::kDividends), EncodeTable(expected, DataFile::kDividends))
        << "another fund's entries changed";
    for (const DataFileSpec& spec : kDataFiles) {
      if (spec.file == DataFile::kDividends) continue;
      EXPECT_EQ(FileBytes(dir.path() / spec.name), files_[static_cast<size_t>(spec.file)])
          << spec.name << " changed";
    }
  }
  void ExpectUnchanged() { ExpectOnDisk(RecordOf(before_)); }

  Record RecordOf(const Store& s) const {
    Record record;
    for (int k = 1; k <= kDividendEntries && s.Dividend(k, kSlot).date_text != kEmptyDateMarker;
         ++k) {
      record.emplace_back(s.Dividend(k, kSlot).date_text.Str(), s.Dividend(k, kSlot).fraction);
    }
    return record;
  }

  void PickFund2() { terminal.Press({keys::kDown, keys::kEnter}); }
  // From the list: the action (1..4), then the entry (1..51) in the line choice.
  void Choose(int action, int entry) {
    for (int i = 1; i < action; ++i) terminal.Press(keys::kDown);
    terminal.Press(keys::kEnter);
    for (int i = 0; i < (entry - 1) / 17; ++i) terminal.Press(keys::kRight);
    for (int i = 0; i < (entry - 1) % 17; ++i) terminal.Press(keys::kDown);
    terminal.Press(keys::kEnter);
  }
  // Runs the screen with the keys scripted so far and Esc at the list; true when it returned.
  bool RunToMenu() {
    terminal.Press(keys::kEsc);
    bool returned = Run(DividendRecordForAFund);
    EXPECT_TRUE(terminal.Finished()) << "keys were left over";
    return returned;
  }
  bool RunRecord() { return Run(DividendRecordForAFund); }

  // The entry's place in the list.
  std::string ListText(int entry) const {
    return Text(DividendListRow(entry), DividendListCol(entry), 22);
  }

  Store before_;
  std::array<std::vector<uint8_t>, 5> files_;
};

}  // namespace torvex::testing
