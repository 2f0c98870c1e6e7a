// Writes the fuzzers' seeds into a folder, one folder a target: for the loader each demo data
// file, the demo torvex.ini and a commit record, each behind the byte that picks its loader (see
// loader_target.h); for the quote reader a file of each form, and for the imports the CSV
// files that export writes of the demo record, and for the readers of trades a file of each
// form (see exchange_target.h).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demodata.h"
#include "exchange/records.h"
#include "store/archive.h"
#include "store/ownfiles.h"
#include "store/recovery.h"
#include "store/settings.h"
#include "store/store.h"

// Trades: the byte in front picks trades.csv's reader (0) or an import's form (1 to 3).
bool WriteTradeSeeds(const std::filesystem::path& dir) {
  const char* trade_files[] = {
      "date,fund,action,units,price,fee\r\n2026-11-30,Demo Growth Fund,buy,10,51.5,1\r\n"
      "2026-12-15,Demo Growth Fund,sell,2.5,52,0\r\n",
      "Date,Action,Symbol,Quantity,Price,Commission\n12/15/2026,Buy,VTSAX,10,$51.50,1.00\n"
      "12/20/2026,Sell,VTSAX,-2.5,52,0\n",
      "2026-12-15 bought\n    assets:broker  10 \"Demo Growth Fund\" @ $51.50\n"
      "    expenses:fees  $1\n    assets:cash\n\n2026-12-20 sold\n"
      "    assets:broker  -2.5 VTSAX @@ $130\n    assets:cash\n",
      "2026-12-15 * \"bought\"\n  Assets:Broker  10 VTSAX {51.50 USD}\n  Assets:Cash\n\n"
      "2026-12-20 * \"sold\"\n  Assets:Broker  -2.5 VTSAX {} @ 52.00 USD\n  Assets:Cash\n"
      "  Income:Gains\n",
  };
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    std::ofstream out(dir / ("form-" + std::to_string(i)), std::ios::binary);
    out << static_cast<char>(i) << trade_files[i];
    ok = static_cast<bool>(out) && ok;
  }
  return ok;
}

int main(int argc, char** argv) {
  using namespace torvex;
  if (argc != 2) {
    std::fprintf(stderr, "usage: torvex_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path top = argv[1];
  const std::filesystem::path dir = top / "loader";
  for (const char* name : {"loader", "quotes", "prices", "dividends", "funds", "trades"}) {
    std::filesystem::create_directories(top / name);
  }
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
    ok =
        put(kDataFiles[i].name, static_cast<int>(i), std::string(image.begin(), image.end())) && ok;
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

  auto write = [&](const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
  };
  store.BuildDisplayOrder();
  // The byte in front picks the file's name (quotes) or whether the oldest dates drop (prices).
  const char* quote_files[] = {
      ("Date,Open,High,Low,Close,Adj Close,Volume\n2026-11-27,1,2,0.5,1.5,1.5,100\n"
       "2026-11-30,1.5,2,1,1.75,1.75,200\n"),
      "P 2026-11-30 VTSAX 112.34 USD\nP 2026/11/27 00:00:00 \"Demo Growth\" $18.40\n",
      "2026-11-30 price VTSAX 112.34 USD\n2026-10-30 price VTSAX 110.00 USD\n",
      "date,base,quote,amount,source,type\n2026-11-30,VTSAX,USD,112.34,yahoo,close\n",
      // A download of dividends, and a journal with what its reader keeps apart (decimal
      // marks, a comment block, a time and a zone, a comment after the price).
      "Date,Dividends\n2026-11-30,0.5\n",
      ("decimal-mark ,\ncommodity 1.000,00 EUR\ncomment\nP 2026-01-01 X 1\nend comment\n"
       "P 2026-11-30 16:00:00 -05:00 \"Demo Growth\" 1.234,56 EUR ; a note\n"),
      // The downloads of the world, what ledger prints, includes and a fetch's output.
      ("Datum;Er\xC3\xB6"
       "ffnung;Hoch;Tief;Schluss;Volumen\n31.12.2026;51,10;51,50;50,90;51,20;"
       "1.234\n30.12.2026;50,80;51,00;50,70;50,95;900\n"),
      "Date,Close/Last,Volume,Open,High,Low\n12/31/2026,$51.20,1234567,$51.00,$51.50,$50.90\n",
      ("\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n\"12/31/2026\","
       "\"4,769.83\",\"4,750.00\",\"4,780.10\",\"4,740.00\",\"2.5B\",\"0.45%\"\n"),
      ("Price,Adj Close,Close,High,Low,Open,Volume\nTicker,VTSAX,VTSAX,VTSAX,VTSAX,VTSAX,VTSAX\n"
       "Date,,,,,,\n2026-12-31,50.1,51.2,51.5,50.9,51.0,1000\n"),
      "timestamp,open,high,low,close,volume\r2026-12-31,51.0,51.5,50.9,51.2,1000\r",
      ("2026/11/30 VTSAX         $112.34\n2026/12/31 \"Demo Growth\"      EUR18.4\n"
       "2026/12/31 Rent 1200\n    expenses  1200 USD\n    cash\n"),
      ("D 1.000,00 EUR\ninclude inc.journal\ninclude sub/*.journal\nP 2026-12-31 A 1E3\n"
       "P 2026-12-31 B +5\nP 2026-12-31 C 1 234,5 EUR\n"),
  };
  for (int i = 0; i < static_cast<int>(std::size(quote_files)); ++i) {
    ok = write(top / "quotes" / ("form-" + std::to_string(i)),
               std::string(1, static_cast<char>(i)) + quote_files[i]) &&
         ok;
  }
  // Read in pieces of one byte, as a fetch's output for one symbol, finished in a currency.
  ok = write(top / "quotes" / "pieces", std::string(1, '\x01') + quote_files[1]) && ok;
  ok = write(top / "quotes" / "fetched",
             std::string(1, '\x21') +
                 "2026-11-30 price VTSAX 112.34 USD\n2026-11-30 price X 1 USD\n") &&
       ok;
  ok = write(top / "quotes" / "currency", std::string(1, '\x41') + quote_files[1]) && ok;
  ok = write(top / "prices" / "demo", std::string(1, '\0') + exchange::PricesCsv(store)) && ok;
  ok = write(top / "prices" / "demo-drop", std::string(1, '\1') + exchange::PricesCsv(store)) && ok;
  ok = write(top / "dividends" / "demo", exchange::DividendsCsv(store)) && ok;
  ok = write(top / "funds" / "demo", exchange::FundsCsv(store)) && ok;
  ok = WriteTradeSeeds(top / "trades") && ok;
  return ok ? 0 : 1;
}
