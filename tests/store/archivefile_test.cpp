// archive.csv as a file: it reads back as the very archive that was written, a file cut
// anywhere or holding what the record does not is refused with its line, its columns go by
// their headings, a start reads a file TORVEX wrote without parsing it, and a save never
// writes one that nothing could open.
#include "store/archivefile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <fstream>

#include "core/datevalue.h"
#include "store/archive.h"
#include "store/archiverows.h"
#include "store/ownfiles.h"
#include "store/recovery.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::DateRecord;
using testing::MonthEndDates;
using testing::TempDir;

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The first line the writer puts before a body: its counts and the checksum of the body.
std::string CountLine(const std::string& counts, const std::string& body) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(archive_rows::ChecksumOf(body)));
  return "TORVEX archive," + counts + ",checksum " + hex + "\r\n";
}

DividendEntry Dividend(int year, int month, int day, float fraction) {
  const PriceDateRecord d = DateRecord(year, month, day);
  return {fraction, d.date_value, d.date_text};
}

Archive Sample() {
  Archive a;
  a.funds = {"Demo Growth Fund", "Smith, Jones Fund", " Lead blank", "Unpriced Fund"};
  a.index_name = "\"S&P\" 500";
  a.dates.push_back({DateRecord(2016, 12, 30), {0.0f, 0.1f, 0.0f, 0.0f}, 1.0f / 3});
  a.dates.push_back({DateRecord(2016, 11, 30), {99999999999.0f, 0.0f, 1e-10f, 0.0f}, 0.0f});
  a.dividends["Demo Growth Fund"] = {Dividend(2016, 12, 15, 0.0112f),
                                     Dividend(2016, 6, 15, 7.0f / 9)};
  a.dividends["Smith, Jones Fund"] = {Dividend(2016, 9, 1, -0.0f), Dividend(2016, 8, 1, 0.0f)};
  return a;
}

// A record that names the sample's funds and index, with no dates or dividends of its own.
Store SampleRecord() {
  Store record;
  const char* names[] = {"Demo Growth Fund", "Smith, Jones Fund", " Lead blank", "Unpriced Fund"};
  for (int s = 1; s <= 4; ++s) {
    record.FundName(s) = {NameText::From(names[s - 1]), static_cast<int16_t>(s)};
  }
  record.FundName(kIndexSeries).name = NameText::From("\"S&P\" 500");
  record.BuildDisplayOrder();
  return record;
}

std::vector<LoadError> Faults(std::string_view text, const Store& record) {
  Archive a;
  return ParseArchive(text, record, true, a).faults;
}

TEST(ArchiveFileTest, ItIsReadableCsvThatReadsBackAsTheSameArchive) {
  const Archive a = Sample();
  const std::string text = Text(EncodeArchive(a));
  // The forms of export and import: the prices, then after an empty line the dividends; the
  // fund without a price has no column.
  const std::string body =
      "date,Demo Growth Fund,\"Smith, Jones Fund\",\" Lead blank\",\"\"\"S&P\"\" 500\"\r\n"
      "2016-11-30,1e+11,,1e-10,\r\n"
      "2016-12-30,,0.1,,0.33333334\r\n"
      "\r\n"
      "fund,date,fraction\r\n"
      "Demo Growth Fund,2016-06-15,0.7777778\r\n"
      "\"Smith, Jones Fund\",2016-08-01,0\r\n"
      "\"Smith, Jones Fund\",2016-09-01,-0\r\n"
      "Demo Growth Fund,2016-12-15,0.0112\r\n";
  EXPECT_EQ(text, CountLine("2 price dates,4 dividends of 2 funds", body) + body);
  for (const bool names_known : {false, true}) {
    Archive back;
    const ArchiveReport report = ParseArchive(text, SampleRecord(), names_known, back);
    EXPECT_TRUE(report.faults.empty()) << report.faults.front().what();
    EXPECT_FALSE(report.changed_by_hand);
    // The unpriced fund has no column in the file.
    EXPECT_EQ(back.funds,
              (std::vector<std::string>{"Demo Growth Fund", "Smith, Jones Fund", " Lead blank"}));
    ASSERT_EQ(back.dates.size(), 2u);
    EXPECT_EQ(back.dates[0].date, a.dates[0].date);
    EXPECT_EQ(back.dates[0].prices, (std::vector<float>{0.0f, 0.1f, 0.0f}));
    EXPECT_EQ(back.dates[1].prices, (std::vector<float>{99999999999.0f, 0.0f, 1e-10f}));
    EXPECT_EQ(back.dividends, a.dividends);
    // Every value is the very float that was stored.
    EXPECT_EQ(Bits(back.dates[0].index), Bits(1.0f / 3));
    EXPECT_EQ(Bits(back.dividends["Demo Growth Fund"][1].fraction), Bits(7.0f / 9));
    EXPECT_EQ(Bits(back.dividends["Smith, Jones Fund"][0].fraction), Bits(-0.0f));
    EXPECT_EQ(EncodeArchive(back), EncodeArchive(a));
  }
  // An archive an older TORVEX wrote (no first line), with LF line ends, a byte-order mark,
  // its rows in another order and no dividends, reads as well.
  const std::string older =
      "\xEF\xBB\xBF"
      "date,Demo Growth Fund,\"Smith, Jones Fund\",\" Lead blank\",\"\"\"S&P\"\" 500\"\n"
      "2016-12-30,,0.1,,0.33333334\n"
      "2016-11-30,1e+11,,1e-10,\n\nfund,date,fraction\n";
  Archive other;
  EXPECT_TRUE(ParseArchive(older, SampleRecord(), true, other).faults.empty());
  EXPECT_EQ(other.dates[0].date, a.dates[0].date);
  EXPECT_EQ(other.dates[1].prices[2], 1e-10f);
  EXPECT_TRUE(other.dividends.empty());
}

TEST(ArchiveFileTest, EveryFaultIsNamedWithItsLine) {
  Store record;
  testing::AddFunds(record, 2);  // "Fund 1", "Fund 2"
  record.FundName(kIndexSeries).name = NameText::From("Stock Index");
  const std::string head = "date,Fund 1,Fund 2,Stock Index\r\n";
  const std::string divs = head + "\r\nfund,date,fraction\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string fault;
  };
  const Case cases[] = {
      {"no heading", "2016-11-30,1,2,3\r\n", "archive.csv: line 1: the heading of the prices"},
      {"empty", "", "archive.csv: line 1: the file is empty: it was cut"},
      {"a fund heading two columns", "date,Fund 1,FUND 1,Stock Index\r\n\r\nfund,date,fraction\r\n",
       "line 1: \"Fund 1\" heads two columns (column 3)"},
      {"a heading naming no series", "date,Fund 1,Nobody,Stock Index\r\n",
       "line 1: \"Nobody\" names no fund or index of the record"},
      {"two columns of the index", "date,Index,Stock Index\r\n",
       "line 1: two columns head the index (column 3)"},
      {"no index", "date,Fund 1,Fund 2\r\n", "line 1: no column heads the index"},
      {"a heading of a million columns", "date" + std::string(1000000, ',') + "\r\n",
       "line 1: the heading has 1000001 columns, more than the 18"},
      {"a broken quote", head + "2016-11-30,\"1,2,3\r\n",
       "archive.csv: line 2: the quoted field is never closed"},
      {"a row that stops short", head + "2016-11-30,1,2\r\n",
       "line 2: the row stops short, with 3 of the 4 fields of the heading (the file was cut"},
      {"a row of a million fields", head + "2016-11-30" + std::string(1000000, ',') + "\r\n",
       "line 2: the row has 1000001 fields, the heading 4"},
      {"cut inside a number", head + "2016-11-30,1,2,3\r\n2016-12-31,1,2,30",
       "line 3: the file ends inside this line: it was cut"},
      {"no dividends", head + "2016-11-30,1,2,3\r\n",
       "line 3: the file ends after the price dates, without the dividends and their heading "
       "fund,date,fraction: it was cut"},
      {"no date", head + "2016-02-30,1,2,3\r\n", "line 2: \"2016-02-30\" is no date"},
      {"a date out of range", head + "1979-12-31,1,2,3\r\n", "line 2: \"1979-12-31\" is no date"},
      {"a date twice", head + "2016-11-30,1,2,3\r\n2016-11-30,1,2,3\r\n",
       "line 3: the price date 2016-11-30 is archived twice"},
      {"not a number", head + "2016-11-30,1.5x,2,3\r\n",
       "line 2: the value \"1.5x\" (column 2) is not a finite number"},
      {"not finite", head + "2016-11-30,1,2,inf\r\n",
       "line 2: the value \"inf\" (column 4) is not a finite number"},
      {"a negative price", head + "2016-11-30,1,-2,3\r\n",
       "line 2: the value \"-2\" (column 3) is negative, and no price is"},
      {"a price too large", head + "2016-11-30,1,2,1e12\r\n",
       "line 2: the value \"1e12\" (column 4) is too large for a price"},
      {"a price too small", head + "2016-11-30,1e-11,2,3\r\n",
       "line 2: the value \"1e-11\" (column 2) is too small for a price"},
      {"no dividend heading", head + "\r\nFund 1,2016-11-30,0.1\r\n",
       "line 3: the dividends begin with the heading fund,date,fraction"},
      {"a dividend of two fields", divs + "Fund 1,2016-11-30\r\n", "line 4: the row stops short"},
      {"a dividend of four fields", divs + "Fund 1,2016-11-30,0.1,2\r\n",
       "line 4: a dividend has 3 fields (fund,date,fraction), this one 4"},
      {"no name", divs + ",2016-11-30,0.1\r\n", "line 4: the name is empty"},
      {"no fund of the record", divs + "Gone Fund,2016-11-30,0.1\r\n",
       "line 4: \"Gone Fund\" is no fund of the record"},
      {"a bad fraction", divs + "Fund 1,2016-11-30,nan\r\n",
       "line 4: the fraction \"nan\" is not a finite number"},
      {"a fraction of 10", divs + "Fund 1,2016-11-30,10\r\n",
       "line 4: the fraction \"10\" is too large: the program cannot handle dividend fractions"},
      {"a negative fraction", divs + "Fund 1,2016-11-30,-0.01\r\n",
       "line 4: the fraction \"-0.01\" is negative"},
      {"a dividend twice", divs + "Fund 1,2016-11-30,0.1\r\nfund 1 ,2016-11-30,0.2\r\n",
       "line 5: the dividend of Fund 1 on 2016-11-30 is archived twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LoadError> faults = Faults(c.text, record);
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].file(), kArchiveFile);
    EXPECT_NE(std::string(faults[0].what()).find(c.fault), std::string::npos) << faults[0].what();
  }
  // Every faulty line is listed, not only the first, and a file of endless faults is told in
  // a hundred lines and a count.
  EXPECT_EQ(Faults(head + "x,1,2,3\r\n2016-11-30,y,2,3\r\n2016-10-31,1,2,3\r\n", record).size(),
            3u);
  std::string many = head;
  for (int i = 0; i < 1000; ++i) many += "x,1,2,3\r\n";
  const std::vector<LoadError> told = Faults(many, record);
  ASSERT_EQ(told.size(), kArchiveFaultsListed + 1);
  EXPECT_EQ(std::string(told.back().what()), "archive.csv: 901 more faults not listed");
}

// The first line counts the rows: whatever the length at which a file is cut, between two
// lines too, it is refused as cut.
TEST(ArchiveFileTest, AnArchiveCutAnywhereIsRefusedAsCut) {
  Store record = SampleRecord();
  const std::string text = Text(EncodeArchive(Sample()));
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    const std::vector<LoadError> faults = Faults(text.substr(0, length), record);
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(std::string(faults[0].what()).find("it was cut"), std::string::npos)
        << faults[0].what();
  }
  // A row taken out whole: the counts of the first line no longer hold.
  std::string shorter = text;
  shorter.erase(shorter.find("2016-11-30"),
                shorter.find("2016-12-30") - shorter.find("2016-11-30"));
  EXPECT_EQ(std::string(Faults(shorter, record).at(0).what()),
            "archive.csv: line 1: the first line counts 2 price dates and 4 dividends of 2 "
            "funds, the file holds 1 price date and 4 dividends of 2 funds: it was cut, or rows "
            "were taken out (where that was meant, correct the counts of the first line)");
  // A value changed by hand reads, and is told as changed.
  std::string changed = text;
  changed.replace(changed.find("0.1,"), 4, "0.2,");
  Archive a;
  const ArchiveReport report = ParseArchive(changed, record, true, a);
  EXPECT_TRUE(report.faults.empty());
  EXPECT_TRUE(report.changed_by_hand);
  EXPECT_EQ(a.dates[0].prices[1], 0.2f);
}

// Columns go by their headings, as in every file TORVEX reads: a spreadsheet may re-order
// them, and a heading may differ from the record's name in case and blanks at the ends.
TEST(ArchiveFileTest, ColumnsAreTakenByTheirHeadings) {
  Store record;
  testing::AddFunds(record, 2);
  record.FundName(kIndexSeries).name = NameText::From("Stock Index");
  struct Case {
    const char* name;
    std::string heading;
    std::string row;
  };
  // Each row gives Fund 1 the price 1, Fund 2 the price 2 and the index 3.
  const Case cases[] = {
      {"as written", "date,Fund 1,Fund 2,Stock Index", "2016-11-30,1,2,3"},
      {"re-ordered, the index first", "date,Stock Index,Fund 2,Fund 1", "2016-11-30,3,2,1"},
      {"case and blanks", "Date,FUND 2 , fund 1,stock index", "2016-11-30,2,1,3"},
      {"the index by the word", "date,Index,Fund 1,Fund 2", "2016-11-30,3,1,2"},
      {"an older archive's index name, last", "date,Fund 1,Fund 2,Old Index", "2016-11-30,1,2,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Archive a;
    const ArchiveReport report = ParseArchive(
        c.heading + "\r\n" + c.row + "\r\n\r\nFUND,Date,Fraction\r\nfund 2,2016-10-15,0.01\r\n",
        record, true, a);
    ASSERT_TRUE(report.faults.empty()) << report.faults.front().what();
    Store with = record;
    with.archive = a;
    const PriceHistory history(with);
    ASSERT_EQ(history.Length(), 1);
    EXPECT_EQ(history.Price(1, 1), 1.0f);
    EXPECT_EQ(history.Price(1, 2), 2.0f);
    EXPECT_EQ(history.Price(1, kIndexSeries), 3.0f);
    ASSERT_EQ(ArchivedDividendsOf(with, 2).size(), 1u);
    // Written again, in the record's names and the index last.
    EXPECT_NE(Text(EncodeArchive(a)).find("\r\ndate,Fund"), std::string::npos);
  }
}

// Every archived date is older than the record's oldest, every archived dividend of a fund
// older than its oldest stored one: a file that overlaps is refused with both dates.
TEST(ArchiveFileTest, AnArchiveThatOverlapsTheRecordIsRefusedNamingTheDates) {
  Store record;
  testing::AddFunds(record, 1);
  record.FundName(kIndexSeries).name = NameText::From("Index");
  MonthEndDates(record, 3, 2017, 2);  // 02/28/17, 01/31/17, 12/31/16
  record.Dividend(1, 1) = Dividend(2017, 1, 15, 0.01f);
  const std::string head = "date,Fund 1,Index\r\n";
  EXPECT_TRUE(
      Faults(head + "2016-11-30,1,2\r\n\r\nfund,date,fraction\r\nFund 1,2017-01-14,0.1\r\n", record)
          .empty());
  const std::vector<LoadError> faults =
      Faults(head +
                 "2016-11-30,1,2\r\n2016-12-31,1,2\r\n2017-01-01,1,2\r\n\r\nfund,date,fraction\r\n"
                 "Fund 1,2017-01-15,0.1\r\n",
             record);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(std::string(faults[0].what()),
            "archive.csv: line 4: the archived price date 2017-01-01 (and 1 more) is not older "
            "than 12/31/16, the oldest price date of the record: the record and the archive "
            "overlap (take it out of one of them, or put back a backup: torvex-data backups "
            "lists them)");
  EXPECT_NE(std::string(faults[1].what())
                .find("line 7: the archived dividend of Fund 1 on 2017-01-15 is not older than "
                      "01/15/17, the fund's oldest stored dividend"),
            std::string::npos)
      << faults[1].what();
}

class ArchiveLoadTest : public ::testing::Test {
 protected:
  // Two funds and the index on 121 month ends to 11/30/26, twelve more month ends and two
  // dividends of Fund 2 archived, all saved as TORVEX saves them.
  void SetUp() override {
    store.dir = dir.path();
    testing::AddFunds(store, 2);
    store.FundName(kIndexSeries).name = NameText::From("Stock Index");
    MonthEndDates(store, kPriceDates, 2026, 11);
    for (int d = 1; d <= kPriceDates; ++d) {
      for (int s : {1, 2, kIndexSeries}) store.Price(d, s) = (10.0f * s + d) / 3.0f;
    }
    store.Dividend(1, 2) = Dividend(2026, 10, 15, 0.01f);
    Archive& archive = store.archive.Edit();
    archive.funds = {"Fund 1", "Fund 2"};
    archive.index_name = "Stock Index";
    for (int m = 1; m <= 12; ++m) {
      const int n = 2016 * 12 + 10 - m;
      archive.dates.push_back({DateRecord(n / 12, n % 12 + 1, MonthLength(n / 12, n % 12 + 1)),
                               {m / 7.0f, m / 9.0f},
                               100.0f + m});
    }
    archive.dividends["Fund 2"] = {Dividend(2016, 9, 15, 0.02f), Dividend(2016, 3, 15, 0.03f)};
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables, DataFile::kArchive});
  }
  Store Load() const {
    Store loaded;
    loaded.dir = dir.path();
    LoadAllFiles(loaded);
    return loaded;
  }
  void Write(const std::string& text) const {
    std::ofstream(dir.path() / kArchiveFile, std::ios::binary) << text;
  }
  std::string Read() const {
    std::ifstream in(dir.path() / kArchiveFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  TempDir dir;
  Store store;
};

// A file TORVEX wrote is checked whole at the start and parsed where it is needed; what it
// holds is the same either way, and so is a file read line by line.
TEST_F(ArchiveLoadTest, AStartReadsTheArchiveItWroteAsAFileReadLineByLine) {
  const Store quick = Load();
  EXPECT_EQ(quick.archive.DateCount(), 12u);
  EXPECT_EQ(quick.archive.DividendCount(), 2u);
  EXPECT_EQ(ArchivedDividendsOf(quick, 2), store.archive.View().dividends.at("Fund 2"));
  EXPECT_EQ(quick.archive.View(), store.archive.View());
  // The same file without its first line, as an older TORVEX wrote it, reads the same.
  const std::string text = Read();
  Write(text.substr(text.find('\n') + 1));
  EXPECT_EQ(Load().archive.View(), store.archive.View());
  // A copy of the store reads the parts it was not yet asked for on its own.
  Write(text);
  const Store first = Load();
  const Store copy = first;
  EXPECT_EQ(copy.archive.View(), first.archive.View());
  // What a start does not parse: a file whose checksum is right is taken as TORVEX wrote it,
  // so a row made up with its checksum (no file TORVEX writes holds it) is found only when the
  // rows are parsed, and then named as every fault is.
  const std::string body = text.substr(text.find('\n') + 1);
  std::string made = body;
  made.replace(made.find(",101\r\n"), 4, ",-101");  // the index value of 10/31/16
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(archive_rows::ChecksumOf(made)));
  Write(text.substr(0, text.find("checksum ") + 9) + hex + "\r\n" + made);
  const Store trusted = Load();
  EXPECT_EQ(trusted.archive.DateCount(), 12u);
  EXPECT_EQ(ArchivedDividendsOf(trusted, 2).size(), 2u);  // the dividends alone
  EXPECT_THROW(trusted.archive.View(), LoadError);
  // Read line by line (its first line gone), it is refused at once.
  Write(made);
  EXPECT_THROW(Load(), LoadError);
}

// The quick start checks what the line-by-line reading checks against the record: the five
// files put back from elsewhere may reach past the archive.
TEST_F(ArchiveLoadTest, TheStartRefusesAnArchiveTheRecordNowOverlaps) {
  Store older = store;
  older.PriceDate(kPriceDates) = DateRecord(2016, 5, 31);  // older than archived 10/31/16
  SaveFiles(older, {DataFile::kDates});
  try {
    Load();
    ADD_FAILURE() << "an overlapping archive loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("archive.csv: line 14: the archived price date 2016-10-31 "
                                         "(and 5 more) is not older than 05/31/16"),
              std::string::npos)
        << e.what();
  }
  SaveFiles(store, {DataFile::kDates});
  older.Dividend(1, 2) = Dividend(2016, 9, 15, 0.01f);  // the archived one's day
  SaveFiles(older, {DataFile::kDividends});
  EXPECT_THROW(Load(), LoadError);
  // A renamed fund whose column did not follow (as an older copy left it) is refused too.
  SaveFiles(store, {DataFile::kDividends});
  Store renamed = store;
  renamed.FundName(1).name = NameText::From("Fund One");
  SaveFiles(renamed, {DataFile::kFundNames});
  EXPECT_THROW(Load(), LoadError);
  SaveFiles(store, {DataFile::kFundNames});
  EXPECT_NO_THROW(Load());
}

// A save writes no archive that the reader would refuse: nothing is written instead, and the
// message says why.
TEST_F(ArchiveLoadTest, ASaveThatWouldPassTheLimitOrHoldABadValueIsRefused) {
  const std::string before = Read();
  Store bad = store;
  bad.archive.Edit().dates[3].prices[0] = -1.5f;
  try {
    SaveFiles(bad, {DataFile::kArchive});
    ADD_FAILURE() << "a negative price was archived";
  } catch (const SaveError& e) {
    EXPECT_EQ(e.outcome(), SaveError::Outcome::kNotMade);
    EXPECT_EQ(std::string(e.what()),
              "archive.csv: the price -1.5 of Fund 1 on 07/31/16 is negative, and no price is, "
              "which the archive cannot keep. The change was not made: the record on disk is "
              "the one from before the change.");
  }
  // Daily dividends of 16 funds, far more than the limit holds.
  Store full = store;
  Archive& archive = full.archive.Edit();
  for (int s = 1; s <= kMaxFunds; ++s) {
    std::vector<DividendEntry>& list = archive.dividends["A fund name " + std::to_string(s)];
    for (int day = 0; day < 40000; ++day) list.push_back({0.001f, 12.0f - day * 0.0001f, {}});
  }
  try {
    SaveFiles(full, {DataFile::kArchive});
    ADD_FAILURE() << "an archive over the limit was written";
  } catch (const SaveError& e) {
    EXPECT_EQ(e.outcome(), SaveError::Outcome::kNotMade);
    EXPECT_NE(std::string(e.what()).find("archive.csv: the archive would take "),
              std::string::npos);
    EXPECT_NE(std::string(e.what()).find(" bytes, more than the 16777216 (16 MiB) an archive "
                                         "can hold. The change was not made"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Read(), before);
}

// The count line's checksum tells every change of one byte, of any length of file, and of the
// order of two words; it is the same for the same bytes.
TEST(ArchiveFileTest, TheChecksumTellsEveryChangedByte) {
  std::string text(1031, ' ');
  uint32_t seed = 12345;
  for (char& c : text) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  for (size_t n : {size_t{0}, size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{1031}}) {
    const std::string part = text.substr(0, n);
    const uint64_t sum = archive_rows::ChecksumOf(part);
    EXPECT_EQ(archive_rows::ChecksumOf(part), sum);
    for (size_t i = 0; i < n; ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        std::string changed = part;
        changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
        ASSERT_NE(archive_rows::ChecksumOf(changed), sum) << n << " " << i << " " << bit;
      }
    }
    EXPECT_NE(archive_rows::ChecksumOf(part + '\0'), sum) << "a zero more";
  }
  std::string swapped = text;
  std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
  EXPECT_NE(archive_rows::ChecksumOf(swapped), archive_rows::ChecksumOf(text));
}

// The commit record's checksum, eight bytes at a step, against the bit-by-bit definition, for
// lengths around every step boundary.
TEST(ArchiveTest, TheChecksumOfALargeFileIsTheCrc32OfItsBytes) {
  std::vector<uint8_t> bytes(1031);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16},
                   size_t{1031}}) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      c ^= bytes[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    EXPECT_EQ(Crc32(bytes.data(), n), c ^ 0xFFFFFFFFu) << n;
  }
}

}  // namespace
}  // namespace torvex
