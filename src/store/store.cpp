#include "store/store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace torvex {

void BadStoreIndex(const char* what, int index, int low, int high) {
  throw std::out_of_range(std::string(what) + " index " + std::to_string(index) + " outside " +
                          std::to_string(low) + ".." + std::to_string(high));
}

namespace {

int Check(const char* what, int index, int low, int high) {
  if (index < low || index > high) BadStoreIndex(what, index, low, high);
  return index;
}

float ReadF32(const uint8_t* p) {
  uint32_t bits =
      uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return std::bit_cast<float>(bits);
}

void WriteF32(uint8_t* p, float v) {
  uint32_t bits = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(ReadU16(p)); }
void WriteI16(uint8_t* p, int16_t v) { WriteU16(p, static_cast<uint16_t>(v)); }

template <int N>
void ReadText(const uint8_t* p, FixedText<N>& t) {
  std::memcpy(t.bytes.data(), p, N);
}
template <int N>
void WriteText(uint8_t* p, const FixedText<N>& t) {
  std::memcpy(p, t.bytes.data(), N);
}

}  // namespace

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

const DataFileSpec& SpecOf(DataFile file) {
  if (file == DataFile::kArchive) return kArchiveSpec;
  if (file == DataFile::kTrades) return kTradesSpec;
  return kDataFiles[static_cast<int>(file)];
}

Store::Store() {
  for (auto& r : names_) r.name = NameText::From("");
  for (auto& d : dividends_) d.date_text = DateText::From(kEmptyDateMarker);
  for (auto& d : dates_) d.date_text = DateText::From(kEmptyDateMarker);
}

FundNameRecord& Store::FundName(int record) {
  return names_[Check("name record", record, 1, 17) - 1];
}
const FundNameRecord& Store::FundName(int record) const {
  return names_[Check("name record", record, 1, 17) - 1];
}
PriceDateRecord& Store::PriceDate(int record) {
  return dates_[Check("price date", record, 1, kPriceDates) - 1];
}
const PriceDateRecord& Store::PriceDate(int record) const {
  return dates_[Check("price date", record, 1, kPriceDates) - 1];
}
TablesRecord& Store::Tables(int record) {
  return tables_[Check("tables record", record, 1, kTablesRecords) - 1];
}
const TablesRecord& Store::Tables(int record) const {
  return tables_[Check("tables record", record, 1, kTablesRecords) - 1];
}

void Store::SetFundCount(int count) { fund_count_ = Check("fund count", count, 0, kMaxFunds); }
int Store::DisplayOrder(int position) const {
  return display_order_[Check("display position", position, 1, kMaxFunds) - 1];
}
void Store::SetDisplayOrder(int position, int slot) {
  Check("display slot", slot, 1, kMaxFunds);
  display_order_[Check("display position", position, 1, kMaxFunds) - 1] =
      static_cast<int16_t>(slot);
}

void Store::BuildDisplayOrder() {
  int n = 1;
  if (FundName(1).position < 1) {
    fund_count_ = 0;
    return;
  }
  do {
    SetDisplayOrder(FundName(n).position, n);
    ++n;
  } while (n <= kMaxFunds && FundName(n).position > 0);
  fund_count_ = n - 1;
}

void Store::ClearFundSlot(int slot) {
  for (int k = 1; k <= kDividendEntries; ++k) {
    Dividend(k, slot) = DividendEntry{0.0f, 0.0f, DateText::From(kEmptyDateMarker)};
  }
  for (int d = 1; d <= kPriceDates; ++d) Price(d, slot) = 0.0f;
}

std::vector<uint8_t> EncodeTable(const Store& store, DataFile file) {
  std::vector<uint8_t> out(SpecOf(file).length);
  uint8_t* p = out.data();
  switch (file) {
    case DataFile::kFundNames:
      for (int n = 1; n <= 17; ++n, p += 19) {
        WriteText(p, store.FundName(n).name);
        WriteI16(p + 17, store.FundName(n).position);
      }
      break;
    case DataFile::kDividends:
      for (int k = 1; k <= kDividendEntries; ++k) {
        for (int s = 1; s <= kMaxFunds; ++s, p += 16) {
          const DividendEntry& e = store.Dividend(k, s);
          WriteF32(p, e.fraction);
          WriteF32(p + 4, e.date_value);
          WriteText(p + 8, e.date_text);
        }
      }
      break;
    case DataFile::kSharePrices:
      for (int d = 1; d <= kPriceDates; ++d) {
        for (int s = 1; s <= kSeries; ++s, p += 4) WriteF32(p, store.Price(d, s));
      }
      break;
    case DataFile::kDates:
      for (int d = 1; d <= kPriceDates; ++d, p += 12) {
        WriteF32(p, store.PriceDate(d).date_value);
        WriteText(p + 4, store.PriceDate(d).date_text);
      }
      break;
    case DataFile::kTables:
      for (int j = 1; j <= kTablesRecords; ++j, p += 16) {
        const TablesRecord& t = store.Tables(j);
        for (int c = 0; c < kPeriodsPerTable; ++c) WriteI16(p + 2 * c, t.periods[c]);
        WriteI16(p + 8, t.foreground);
        WriteI16(p + 10, t.background);
        WriteF32(p + 12, t.index_annual_return);
      }
      break;
    case DataFile::kArchive:
    case DataFile::kTrades: throw std::logic_error("EncodeTable: a text file has no table");
  }
  return out;
}

void DecodeTable(Store& store, DataFile file, const uint8_t* data, size_t size) {
  if (size != SpecOf(file).length) {
    throw std::logic_error(std::string("DecodeTable: wrong size for ") + SpecOf(file).name);
  }
  const uint8_t* p = data;
  switch (file) {
    case DataFile::kFundNames:
      for (int n = 1; n <= 17; ++n, p += 19) {
        ReadText(p, store.FundName(n).name);
        store.FundName(n).position = ReadI16(p + 17);
      }
      break;
    case DataFile::kDividends:
      for (int k = 1; k <= kDividendEntries; ++k) {
        for (int s = 1; s <= kMaxFunds; ++s, p += 16) {
          DividendEntry& e = store.Dividend(k, s);
          e.fraction = ReadF32(p);
          e.date_value = ReadF32(p + 4);
          ReadText(p + 8, e.date_text);
        }
      }
      break;
    case DataFile::kSharePrices:
      for (int d = 1; d <= kPriceDates; ++d) {
        for (int s = 1; s <= kSeries; ++s, p += 4) store.Price(d, s) = ReadF32(p);
      }
      break;
    case DataFile::kDates:
      for (int d = 1; d <= kPriceDates; ++d, p += 12) {
        store.PriceDate(d).date_value = ReadF32(p);
        ReadText(p + 4, store.PriceDate(d).date_text);
      }
      break;
    case DataFile::kTables:
      for (int j = 1; j <= kTablesRecords; ++j, p += 16) {
        TablesRecord& t = store.Tables(j);
        for (int c = 0; c < kPeriodsPerTable; ++c) t.periods[c] = ReadI16(p + 2 * c);
        t.foreground = ReadI16(p + 8);
        t.background = ReadI16(p + 10);
        t.index_annual_return = ReadF32(p + 12);
      }
      break;
    case DataFile::kArchive:
    case DataFile::kTrades: throw std::logic_error("DecodeTable: a text file has no table");
  }
}

void LoadFileImage(Store& store, DataFile file, const std::vector<uint8_t>& image) {
  const DataFileSpec& spec = SpecOf(file);
  if (image.size() < kHeaderSize) {
    throw LoadError(spec.name, "the file has " + std::to_string(image.size()) +
                                   " bytes, too short for its 7-byte header");
  }
  if (image[0] != kFileMarker) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", image[0]);
    throw LoadError(
        spec.name, std::string("not a TORVEX data file (the first byte is ") + hex + ", not 0xFD)");
  }
  uint16_t length = ReadU16(&image[5]);
  if (length != spec.length) {
    throw LoadError(spec.name, "the length field says " + std::to_string(length) +
                                   " bytes, this table has " + std::to_string(spec.length));
  }
  if (image.size() != size_t{kHeaderSize} + length) {
    throw LoadError(spec.name, "the file has " + std::to_string(image.size()) + " bytes, " +
                                   std::to_string(kHeaderSize + length) + " expected");
  }
  store.segments[static_cast<int>(file)] = ReadU16(&image[1]);
  DecodeTable(store, file, image.data() + kHeaderSize, length);
}

void SaveFundNames(const Store& store, const SaveNote& note) {
  SaveFiles(store, {DataFile::kFundNames}, note);
}
void SaveDividends(const Store& store, const SaveNote& note) {
  SaveFiles(store, {DataFile::kDividends}, note);
}
void SaveSharePrices(const Store& store, const SaveNote& note) {
  SaveFiles(store, {DataFile::kSharePrices}, note);
}
void SavePriceDates(const Store& store, const SaveNote& note) {
  SaveFiles(store, {DataFile::kDates}, note);
}
void SaveTables(const Store& store, const SaveNote& note) {
  SaveFiles(store, {DataFile::kTables}, note);
}

}  // namespace torvex
