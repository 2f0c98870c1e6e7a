// What every import of a CSV table shares: the file read and its header row found, the
// problems and warnings collected, funds found and added by name, and the refusal that leaves
// the record as it was. Each form (prices, dividends, funds) builds on it in a file of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/csv.h"
#include "exchange/cells.h"
#include "exchange/records.h"

namespace torvex::exchange {

// Lower-case ASCII, blanks at either end removed.
std::string Lower(std::string_view text);

// A stored date text as YYYY-MM-DD; throws std::runtime_error naming the file and the place
// when it is no date.
std::string IsoOrThrow(const DateText& text, const char* file, const std::string& where);

// Whether the index still has the name that a fresh record gives it.
bool IndexUnnamed(const Store& store);
// Whether a cell names the index ("index" or its name; case and blanks at the ends do not
// matter).
bool SaysIndex(const Store& store, std::string_view cell, const NameText& name);

// The slot of the fund with this name (case and blanks at the ends do not matter), or 0; -1
// when two stored funds have it, differing only so: a file cannot tell them apart.
int FindFund(const Store& store, const NameText& name);
// Why a name that two stored funds answer to is refused.
std::string SharedName(const Store& store, const NameText& name);
// Adds a fund at the next free slot as the add-a-fund screen adds it (at the end of the
// display order, the slot's old prices and dividends cleared); 0 when all 16 are taken.
int AddFund(Store& store, const NameText& name, ImportSummary& summary);
std::string NoSlot(const NameText& name);

// A price within the limits of the price field; why says what is wrong with the cell.
std::optional<float> WithinPriceLimits(float value, std::string_view cell, std::string& why);

class ImportFrame {
 public:
  explicit ImportFrame(const Store& input);

  // Reads the CSV and finds its header row; false when the file is refused already (a CSV
  // fault, or no header row: expected_header names the one it should have).
  bool Read(std::string_view text, const char* expected_header);
  const CsvText& csv() const { return csv_; }
  size_t header_index() const { return header_; }
  const CsvRecord& header() const { return csv_.records[header_]; }

  // Calls row(record) for every record after the header that holds fields; a record with
  // another number of fields than `columns` is a problem instead.
  template <typename F>
  void ForEachRow(size_t columns, F&& row) {
    for (size_t i = header_ + 1; i < csv_.records.size(); ++i) {
      const CsvRecord& record = csv_.records[i];
      if (record.fields.empty()) continue;
      if (record.fields.size() != columns) {
        Problem(record.line, 0,
                "the row has " + std::to_string(record.fields.size()) + " fields, the header " +
                    std::to_string(columns));
        continue;
      }
      row(record);
    }
  }

  void Problem(int line, int column, std::string message);
  void Warning(int line, int column, std::string message);
  bool Refusing() const { return !result_.problems.empty(); }

  const Store& input() const { return input_; }
  Store& store() { return result_.store; }
  ImportSummary& summary() { return result_.summary; }

  // The merged record, or, when there are problems, the refusal: the input's record, no
  // summary and no warnings.
  ImportResult Finish();

 private:
  const Store& input_;
  ImportResult result_;
  CsvText csv_;
  size_t header_ = 0;
};

}  // namespace torvex::exchange
