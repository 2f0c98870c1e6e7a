// archive.csv as a file: its reader, its writer, and the check that lets a start read it
// without parsing it.
//
//   TORVEX archive,2 price dates,1 dividend of 1 fund,checksum a555117df1464ad5
//   date,Demo Growth Fund,"Smith, Jones Fund",Demo Stock Index
//   2006-11-30,18.4,,1204.17
//   2006-12-31,18.55,10.25,1210.5
//
//   fund,date,fraction
//   Demo Income Fund,2006-12-15,0.0112
//
// The first line counts the rows and holds a 64-bit checksum of every byte after its line end.
// A file cut anywhere, between two lines too, no longer adds up; a file whose checksum is
// right is the one TORVEX wrote and checked, so a start only checks the checksum, the
// heading against the record's names, and the newest archived date and dividends against the
// record, and parses the rows when something first needs them. Any other file (an archive
// that an older TORVEX wrote without that line, or one changed by hand) is read line by line
// with every check at the start.
//
// The reader never holds more than one field of a row, whatever a line holds: its memory is
// the file and what the file holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/archivevalues.h"
#include "store/store.h"

namespace torvex {

// Reads archive.csv of store.dir into store.archive (empty when there is none), checked
// against the five files already in store. Throws LoadError naming the file, the line and
// the fault; nothing is written.
void LoadArchive(Store& store);

struct ArchiveReport {
  std::vector<LoadError> faults;  // in file order; after kArchiveFaultsListed, one line more
  bool changed_by_hand = false;   // the checksum of its first line is not the file's
};
// Every fault of the archive of record.dir, for check: reading it, each bad line, and where
// it and the record overlap. names_known: the five files loaded without a fault, so the
// headings and the dates can be checked against them.
ArchiveReport ArchiveFaults(const Store& record, bool names_known);
// The same over an archive's bytes; the archive they describe when there are no faults.
ArchiveReport ParseArchive(std::string_view bytes, const Store& record, bool names_known,
                           Archive& archive);

// The archive as written: its count line, the heading and its rows, oldest first. Reading
// these bytes back gives the same archive. A column without a price is left out.
std::vector<uint8_t> EncodeArchive(const Archive& archive);
// What a save writes for the archive of store. Throws SaveError (nothing is written) when it
// would pass kArchiveLimit or hold a value that the reader refuses.
std::vector<uint8_t> ArchiveImage(const Store& store);

}  // namespace torvex
