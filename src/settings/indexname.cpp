#include "settings/indexname.h"

#include "funds/nameentry.h"
#include "store/archive.h"
#include "store/changewords.h"

namespace torvex {

bool IndexNotYetNamed(std::string_view name) { return name.substr(0, 12) == "Market Index"; }

void SelectMarketIndexName(App& app) {
  Screen& screen = app.screen;
  Store& store = app.store;
  screen.Use(Role::kNormal);
  screen.Clear();
  screen.Write(1, 29, "Select a market index");
  const std::string stored = store.FundName(kIndexSeries).name.Str();
  if (IndexNotYetNamed(stored)) {
    screen.Write(3, 21, "No market index has been named before.");
  } else {
    screen.Write(3, 12, "The previously entered market index is " + stored);
  }
  screen.Write(5, 15, "Type the index name below - Max. of 17 characters.");
  screen.Write(6, 17, "Press <Enter/Return> to save the name entered.");
  screen.Write(7, 12, "Press <Esc> to reject the entry and return to the menu.");
  screen.Write(10, 12, "Type the new market index name: ");

  NameEntryResult entry = NameEntryField(app, "", NameMode::kPlain, 10, 44);
  if (entry.mode == NameMode::kEscaped) return;
  if (entry.text.find_first_not_of(' ') == std::string::npos) return;
  store.FundName(kIndexSeries).name = NameText::From(entry.text);
  // The archive's column of the index follows its name, in the same save.
  const bool archived = ArchiveRenameIndex(store);
  SaveFileList(store, WithArchive({DataFile::kFundNames}, archived),
               {.words = "named the index " + FundInWords(store, kIndexSeries)});
}

}  // namespace torvex
