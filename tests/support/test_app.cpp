#include "support/test_app.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/datevalue.h"

namespace torvex::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "torvex-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

ScreenTest::ScreenTest() {
  store.dir = dir.path();
  store.FundName(kIndexSeries).name = NameText::From("Market Index");
  screen.SetScheme(kTestScheme);
  screen.Use(Role::kNormal);
  screen.Clear();
}

Role ScreenTest::RoleAt(int row, int col) const {
  uint8_t attr = screen.At(row, col).attr;
  if (attr == kTestScheme.hilite.Attr()) return Role::kHiLite;
  if (attr == kTestScheme.help.Attr()) return Role::kHelp;
  if (attr != kTestScheme.normal.Attr()) {
    ADD_FAILURE() << "cell " << row << "," << col << " has a colour of no role";
  }
  return Role::kNormal;
}

bool ScreenTest::IsRole(int row, int col, int length, Role role) const {
  for (int i = 0; i < length; ++i) {
    if (RoleAt(row, col + i) != role) return false;
  }
  return true;
}

void ScreenTest::SaveAll() {
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                    DataFile::kDates, DataFile::kTables});
}

Store ScreenTest::Reload() const {
  Store fresh;
  fresh.dir = dir.path();
  LoadAllFiles(fresh);
  return fresh;
}

void AddFunds(Store& store, int count) {
  for (int s = 1; s <= count; ++s) {
    store.FundName(s) = {NameText::From("Fund " + std::to_string(s)), static_cast<int16_t>(s)};
  }
  store.BuildDisplayOrder();
}

PriceDateRecord DateRecord(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
  return {DateValue(year, month, day), DateText::From(text)};
}

void MonthEndDates(Store& store, int count, int newest_year, int newest_month) {
  int m = newest_year * 12 + newest_month - 1;
  for (int d = 1; d <= count; ++d, --m) {
    int year = m / 12, month = m % 12 + 1;
    store.PriceDate(d) = DateRecord(year, month, MonthLength(year, month));
  }
}

std::string NameField(std::string_view name) {
  std::string s(name);
  s.resize(kNameLength, ' ');
  return s;
}

}  // namespace torvex::testing
