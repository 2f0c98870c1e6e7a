#include "store/store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>

#include "core/datevalue.h"
#include "support/test_app.h"

namespace torvex {
namespace {

using testing::TempDir;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

struct OrderCase {
  const char* name;
  std::vector<int16_t> positions;  // records 1..n; the rest are 0
  int record17_position;
  int fund_count;
  std::vector<int> display_order;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class DisplayOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DisplayOrderTest, FollowsTheLeadingPositiveRecords) {
  const OrderCase& c = GetParam();
  Store store;
  for (size_t i = 0; i < c.positions.size(); ++i) {
    store.FundName(static_cast<int>(i) + 1).position = c.positions[i];
  }
  store.FundName(17).position = static_cast<int16_t>(c.record17_position);
  store.BuildDisplayOrder();
  ASSERT_EQ(store.FundCount(), c.fund_count);
  for (size_t p = 0; p < c.display_order.size(); ++p) {
    EXPECT_EQ(store.DisplayOrder(static_cast<int>(p) + 1), c.display_order[p])
        << "position " << p + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayOrderTest,
    ::testing::Values(OrderCase{"fresh", {}, 0, 0, {}},
                      OrderCase{"permuted", {2, 1, 3, 0}, 0, 3, {2, 1, 3}},
                      OrderCase{"gap_hides_later", {1, 2, 3, 0, 5}, 0, 3, {1, 2, 3}},
                      OrderCase{"negative_ends", {1, -4, 2}, 0, 1, {1}},
                      OrderCase{"sixteen_ignore_17",
                                {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                                5,
                                16,
                                {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}}),
    [](const auto& test_info) { return test_info.param.name; });

TEST(DateValueTest, MonthsSince1980) {
  struct Case {
    int year, month, day;
    double expected;
  };
  const Case cases[] = {
      {1992, 2, 29, 146.0}, {1992, 3, 1, 146.0 + 1.0 / 31}, {1993, 2, 28, 158.0},
      {1980, 1, 31, 1.0},   {1999, 12, 31, 240.0},          {2079, 12, 31, 1200.0},
      {2000, 2, 29, 242.0}, {1995, 6, 15, 185.5},           {1980, 1, 1, 1.0 / 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateValue(c.year, c.month, c.day), static_cast<float>(c.expected))
        << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(DateValueTest, TwoDigitYearsAndLeapYears) {
  EXPECT_EQ(FourDigitYear(80), 1980);
  EXPECT_EQ(FourDigitYear(99), 1999);
  EXPECT_EQ(FourDigitYear(0), 2000);
  EXPECT_EQ(FourDigitYear(79), 2079);
  EXPECT_EQ(MonthLength(2000, 2), 29);
  EXPECT_EQ(MonthLength(2001, 2), 28);
  EXPECT_EQ(MonthLength(1990, 4), 30);
  EXPECT_EQ(DateValueOfText("02/29/00"), 242.0f);
  EXPECT_EQ(DateValueOfText("02/29/01"), std::nullopt);
  EXPECT_EQ(DateValueOfText("13/01/90"), std::nullopt);
  EXPECT_EQ(DateValueOfText("x       "), std::nullopt);
}

TEST(DataFileTest, SizesAndHeaders) {
  TempDir dir;
  Store store;
  store.dir = dir.path();
  SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                    DataFile::kDates, DataFile::kTables});
  struct Expect {
    const char* name;
    size_t size;
    uint16_t offset;
  };
  for (Expect e : {Expect{"fundnam.dta", 330, 0x006C}, Expect{"div.dta", 13063, 0x01B0},
                   Expect{"shrprc.dta", 8235, 0x34B0}, Expect{"shrdts.dta", 1459, 0x54D4},
                   Expect{"tables.dta", 87, 0x5A80}}) {
    std::vector<uint8_t> bytes = ReadBytes(dir.path() / e.name);
    ASSERT_EQ(bytes.size(), e.size) << e.name;
    EXPECT_EQ(bytes[0], 0xFD) << e.name;
    EXPECT_EQ(ReadU16(&bytes[3]), e.offset) << e.name;
    EXPECT_EQ(ReadU16(&bytes[5]), e.size - 7) << e.name;
  }
}

TEST(DataFileTest, RecordLayout) {
  Store store;
  store.FundName(2) = {NameText::From("Second"), 1};
  store.Dividend(3, 5) = {0.25f, 12.0f, DateText::From("12/31/80")};
  store.Price(4, 17) = 1.5f;
  store.PriceDate(2) = {2.0f, DateText::From("02/29/80")};
  store.Tables(5).periods = {1, 2, 3, -2};
  auto names = EncodeTable(store, DataFile::kFundNames);
  EXPECT_EQ(std::string(names.begin() + 19, names.begin() + 36), "Second           ");
  EXPECT_EQ(ReadU16(&names[36]), 1);
  auto divs = EncodeTable(store, DataFile::kDividends);
  size_t at = 256 * 2 + 16 * 4;
  float fraction;
  std::memcpy(&fraction, &divs[at], 4);
  EXPECT_EQ(fraction, 0.25f);
  EXPECT_EQ(std::string(divs.begin() + at + 8, divs.begin() + at + 16), "12/31/80");
  auto prices = EncodeTable(store, DataFile::kSharePrices);
  float index;
  std::memcpy(&index, &prices[68 * 3 + 4 * 16], 4);
  EXPECT_EQ(index, 1.5f);
  auto dates = EncodeTable(store, DataFile::kDates);
  EXPECT_EQ(std::string(dates.begin() + 16, dates.begin() + 24), "02/29/80");
  auto tables = EncodeTable(store, DataFile::kTables);
  EXPECT_EQ(ReadU16(&tables[16 * 4 + 6]), 0xFFFE);
}

// Random bits of a finite float, the extremes included.
void WriteRandomFinite(uint8_t* p, std::mt19937& rng) {
  uint32_t bits = static_cast<uint32_t>(rng());
  if ((bits & 0x7F800000u) == 0x7F800000u) bits &= ~0x00800000u;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// A run of real dates, newest first, each 1 to 40 days older than the one before, written as
// value and text at the given offsets of records `stride` bytes apart; the records after the
// run are unused (the empty marker and a random finite value).
void WriteRandomDates(uint8_t* data, int records, int stride, int value_at, int text_at,
                      std::mt19937& rng) {
  int used = static_cast<int>(rng() % (records + 1));
  int year = 1995 + static_cast<int>(rng() % 85), month = 1 + static_cast<int>(rng() % 12);
  int day = 1 + static_cast<int>(rng() % static_cast<unsigned>(MonthLength(year, month)));
  for (int n = 0; n < records; ++n) {
    uint8_t* r = data + stride * n;
    if (n >= used) {
      WriteRandomFinite(r + value_at, rng);
      std::memcpy(r + text_at, kEmptyDateMarker.data(), 8);
      continue;
    }
    float value = DateValue(year, month, day);
    std::memcpy(r + value_at, &value, 4);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
    std::memcpy(r + text_at, text, 8);
    for (int back = 1 + static_cast<int>(rng() % 40); back > 0; --back) {
      if (--day == 0) {
        if (--month == 0) {
          month = 12;
          --year;
        }
        day = MonthLength(year, month);
      }
    }
  }
}

// A random image that the loader accepts: random bytes within the rules it checks.
std::vector<uint8_t> RandomValidImage(DataFile file, std::mt19937& rng) {
  const DataFileSpec& spec = SpecOf(file);
  std::vector<uint8_t> image(size_t{kHeaderSize} + spec.length);
  for (auto& b : image) b = static_cast<uint8_t>(rng());
  image[0] = kFileMarker;
  WriteU16(&image[3], spec.offset);
  WriteU16(&image[5], spec.length);
  uint8_t* data = image.data() + kHeaderSize;
  if (file == DataFile::kSharePrices) {
    for (int i = 0; i < kPriceDates * kSeries; ++i) WriteRandomFinite(data + 4 * i, rng);
  }
  if (file == DataFile::kDates) WriteRandomDates(data, kPriceDates, 12, 0, 4, rng);
  if (file == DataFile::kDividends) {
    for (int s = 0; s < kMaxFunds; ++s) {
      WriteRandomDates(data + 16 * s, kDividendEntries, 256, 4, 8, rng);
      for (int k = 0; k < kDividendEntries; ++k) WriteRandomFinite(data + 16 * s + 256 * k, rng);
    }
  }
  if (file == DataFile::kFundNames) {
    int count = static_cast<int>(rng() % 17);
    std::vector<int16_t> positions(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) positions[i] = static_cast<int16_t>(i + 1);
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int i = 0; i < count; ++i)
      WriteU16(data + 19 * i + 17, static_cast<uint16_t>(positions[i]));
    if (count < 16)
      WriteU16(data + 19 * count + 17, static_cast<uint16_t>(-static_cast<int>(rng() % 3)));
  }
  if (file == DataFile::kTables) {
    for (int j = 0; j < 5; ++j) {
      for (int c = 0; c < 4; ++c)
        WriteU16(data + 16 * j + 2 * c, static_cast<uint16_t>(rng() % 121));
      if (j < 3) {
        WriteU16(data + 16 * j + 8, static_cast<uint16_t>(rng() % 16));
        WriteU16(data + 16 * j + 10, static_cast<uint16_t>(rng() % 8));
      }
      WriteRandomFinite(data + 16 * j + 12, rng);
    }
  }
  return image;
}

TEST(DataFileTest, AnyValidImageIsWrittenBackByteForByte) {
  std::mt19937 rng(1234);
  for (int round = 0; round < 40; ++round) {
    TempDir dir;
    std::vector<std::vector<uint8_t>> images;
    for (const DataFileSpec& spec : kDataFiles) {
      images.push_back(RandomValidImage(spec.file, rng));
      WriteBytes(dir.path() / spec.name, images.back());
    }
    Store store;
    store.dir = dir.path();
    ASSERT_NO_THROW(LoadAllFiles(store));
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
    for (size_t f = 0; f < kDataFiles.size(); ++f) {
      std::vector<uint8_t> written = ReadBytes(dir.path() / kDataFiles[f].name);
      ASSERT_EQ(written.size(), images[f].size());
      written[1] = images[f][1];
      written[2] = images[f][2];
      ASSERT_EQ(written, images[f]) << kDataFiles[f].name << " round " << round;
    }
  }
}

TEST(DataFileTest, RandomBytesNeverOverrunTheLoader) {
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    const DataFileSpec& spec = kDataFiles[rng() % 5];
    std::vector<uint8_t> image;
    if (rng() % 2 == 0) {
      image = RandomValidImage(spec.file, rng);
      // damage a few bytes anywhere, the header included
      for (int k = 0; k < 4; ++k) image[rng() % image.size()] = static_cast<uint8_t>(rng());
      if (rng() % 4 == 0) image.resize(rng() % image.size());
    } else {
      image.resize(rng() % 400);
      for (auto& b : image) b = static_cast<uint8_t>(rng());
    }
    Store store;
    try {
      LoadFileImage(store, spec.file, image);
      CheckContents(store);
      store.BuildDisplayOrder();
      for (int p = 1; p <= store.FundCount(); ++p) {
        int slot = store.DisplayOrder(p);
        ASSERT_GE(slot, 1);
        ASSERT_LE(slot, store.FundCount());
      }
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find(spec.name), std::string::npos);
    }
  }
}

TEST(StoreTest, AccessorsCheckTheirIndices) {
  Store store;
  EXPECT_THROW(store.FundName(0), std::out_of_range);
  EXPECT_THROW(store.FundName(18), std::out_of_range);
  EXPECT_THROW(store.Dividend(52, 1), std::out_of_range);
  EXPECT_THROW(store.Dividend(1, 17), std::out_of_range);
  EXPECT_THROW(store.Price(122, 1), std::out_of_range);
  EXPECT_THROW(store.Price(1, 18), std::out_of_range);
  EXPECT_THROW(store.PriceDate(0), std::out_of_range);
  EXPECT_THROW(store.Tables(6), std::out_of_range);
  EXPECT_THROW(store.DisplayOrder(17), std::out_of_range);
}

TEST(StoreTest, ClearFundSlotEmptiesOnlyThatSlot) {
  Store store;
  for (int k = 1; k <= 51; ++k) {
    store.Dividend(k, 3) = {0.1f, 5.0f, DateText::From("01/05/80")};
    store.Dividend(k, 4) = {0.2f, 6.0f, DateText::From("01/06/80")};
  }
  for (int d = 1; d <= 121; ++d) {
    store.Price(d, 3) = 9.0f;
    store.Price(d, 4) = 8.0f;
  }
  store.ClearFundSlot(3);
  for (int k = 1; k <= 51; ++k) {
    EXPECT_EQ(store.Dividend(k, 3).fraction, 0.0f);
    EXPECT_EQ(store.Dividend(k, 3).date_value, 0.0f);
    EXPECT_EQ(store.Dividend(k, 3).date_text, kEmptyDateMarker);
    EXPECT_EQ(store.Dividend(k, 4).fraction, 0.2f);
  }
  for (int d = 1; d <= 121; ++d) {
    EXPECT_EQ(store.Price(d, 3), 0.0f);
    EXPECT_EQ(store.Price(d, 4), 8.0f);
  }
}

// Makes one temporary file impossible to create, so the save fails at that file.
TEST(SaveTest, AFailedWriteChangesNoFile) {
  const std::vector<DataFile> order = {DataFile::kFundNames, DataFile::kDividends,
                                       DataFile::kSharePrices};
  for (DataFile failing : order) {
    TempDir dir;
    Store store;
    store.dir = dir.path();
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
    std::vector<std::vector<uint8_t>> before;
    for (const DataFileSpec& s : kDataFiles) before.push_back(ReadBytes(dir.path() / s.name));
    std::filesystem::path blocker = dir.path() / (std::string(".") + SpecOf(failing).name + ".new");
    std::filesystem::create_directory(blocker);

    store.FundName(1) = {NameText::From("New fund"), 1};
    store.Price(1, 1) = 12.5f;
    store.Dividend(1, 1) = {0.01f, 1.0f, DateText::From("01/31/80")};
    try {
      SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices});
      FAIL() << "the save should fail at " << SpecOf(failing).name;
    } catch (const SaveError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(SpecOf(failing).name, 0), 0u) << e.what();
    }
    for (size_t f = 0; f < kDataFiles.size(); ++f) {
      EXPECT_EQ(ReadBytes(dir.path() / kDataFiles[f].name), before[f]) << kDataFiles[f].name;
    }
    // No temporary file is left behind, only the blocker.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++entries;
    }
    EXPECT_EQ(entries, 6);
  }
}

TEST(SaveTest, ASaveReplacesTheFileWhole) {
  TempDir dir;
  Store store;
  store.dir = dir.path();
  store.PriceDate(1) = {1.0f, DateText::From("01/31/80")};
  SavePriceDates(store);
  Store loaded;
  loaded.dir = dir.path();
  DecodeTable(loaded, DataFile::kDates, ReadBytes(dir.path() / "shrdts.dta").data() + 7, 1452);
  EXPECT_EQ(loaded.PriceDate(1).date_text, "01/31/80");
  EXPECT_EQ(loaded.PriceDate(2).date_text, kEmptyDateMarker);
}

}  // namespace
}  // namespace torvex
