// Reading and writing the data files as a hostile folder presents them: links, pipes, planted
// temporaries, private modes, folders that cannot be written.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "demodata.h"
#include "store/filesystem.h"
#include "store/openrecord.h"
#include "store/recovery.h"
#include "store/store.h"
#include "support/fault_files.h"
#include "support/run_as.h"
#include "support/run_binary.h"
#include "support/test_app.h"
#include "ui/startnotice.h"

namespace torvex {
namespace {

using testing::TempDir;

using testing::ReadFile;
using testing::WriteFile;

// A folder on a read-only file system: every change fails, reading works.
class ReadOnlyFiles : public FileSystem {
 public:
  int Open(const char* path, int flags, mode_t mode) override {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0) return Refuse();
    return FileSystem::Open(path, flags, mode);
  }
  int Rename(const char*, const char*) override { return Refuse(); }
  int Unlink(const char*) override { return Refuse(); }
  int Access(const char* path, int how) override {
    return (how & W_OK) != 0 ? Refuse() : FileSystem::Access(path, how);
  }

 private:
  static int Refuse() {
    errno = EROFS;
    return -1;
  }
};

class DataFilesTest : public ::testing::Test {
 protected:
  DataFilesTest() {
    FillDemo(store);
    store.dir = dir.path();
    SaveFiles(store, {DataFile::kFundNames, DataFile::kDividends, DataFile::kSharePrices,
                      DataFile::kDates, DataFile::kTables});
  }
  std::filesystem::path Path(DataFile f) const { return dir.path() / SpecOf(f).name; }
  std::string LoadMessage() {
    Store loaded;
    loaded.dir = dir.path();
    try {
      LoadAllFiles(loaded);
    } catch (const LoadError& e) {
      return e.what();
    }
    return "";
  }
  TempDir dir;
  Store store;
};

TEST_F(DataFilesTest, LinksPipesAndFoldersAreRefusedWithoutWaitingOnThem) {
  TempDir elsewhere;
  std::filesystem::copy_file(Path(DataFile::kDividends), elsewhere.path() / "div.dta");
  std::filesystem::remove(Path(DataFile::kDividends));
  std::filesystem::create_symlink(elsewhere.path() / "div.dta", Path(DataFile::kDividends));
  EXPECT_EQ(LoadMessage(),
            "div.dta: is a symbolic link; TORVEX keeps its data files as plain files in the data "
            "folder (put the file itself in place of the link)");
  std::filesystem::remove(Path(DataFile::kDividends));
  std::filesystem::copy_file(elsewhere.path() / "div.dta", Path(DataFile::kDividends));

  // A pipe with no writer would block an ordinary open for ever.
  std::filesystem::remove(Path(DataFile::kTables));
  ASSERT_EQ(mkfifo(Path(DataFile::kTables).c_str(), 0600), 0);
  EXPECT_EQ(LoadMessage(), "tables.dta: is a named pipe, not a data file");
  std::filesystem::remove(Path(DataFile::kTables));
  std::filesystem::create_directory(Path(DataFile::kTables));
  EXPECT_EQ(LoadMessage(), "tables.dta: is a folder, not a data file");
  std::filesystem::remove(Path(DataFile::kTables));
  std::filesystem::create_symlink("/dev/zero", Path(DataFile::kTables));
  EXPECT_NE(LoadMessage().find("tables.dta: is a symbolic link"), std::string::npos);
}

TEST_F(DataFilesTest, APlantedTemporaryLinkIsRemovedNeverFollowed) {
  TempDir elsewhere;
  const std::filesystem::path victim = elsewhere.path() / "victim";
  std::ofstream(victim) << "keep me";
  for (const std::vector<DataFile>& files :
       {std::vector<DataFile>{DataFile::kSharePrices},
        std::vector<DataFile>{DataFile::kSharePrices, DataFile::kDates}}) {
    std::filesystem::create_symlink(victim, TempPathFor(dir.path(), DataFile::kSharePrices));
    store.Price(1, 1) += 1.0f;
    SaveFileList(store, files);
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(Path(DataFile::kSharePrices)));
    EXPECT_EQ(ReadFile(Path(DataFile::kSharePrices)), [&] {
      auto bytes = EncodeFile(store, DataFile::kSharePrices);
      return std::string(bytes.begin(), bytes.end());
    }());
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::symlink_status(TempPathFor(dir.path(), DataFile::kSharePrices))));
  }
}

TEST_F(DataFilesTest, ASavedFileKeepsTheModeOwnerAndGroupOfTheOneItReplaces) {
  const bool privileged = geteuid() == 0;
  for (mode_t mode : {mode_t{0600}, mode_t{0640}}) {
    for (const DataFileSpec& spec : kDataFiles) {
      for (bool together : {false, true}) {
        SCOPED_TRACE(std::string(spec.name) + (together ? " with another file" : " alone"));
        std::filesystem::path path = Path(spec.file);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        if (privileged) {
          ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
        }
        std::vector<DataFile> files = {spec.file};
        if (together) {
          files.push_back(spec.file == DataFile::kTables ? DataFile::kDates : DataFile::kTables);
        }
        store.Tables(1).index_annual_return += 0.01f;
        SaveFileList(store, files);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        if (privileged) {
          EXPECT_EQ(st.st_uid, 4321u);
          EXPECT_EQ(st.st_gid, 8765u);
        }
      }
    }
  }
}

// Two users who share a group, each able to save in turn: a save by the one who does not own
// the files keeps their group and mode, so that the other can still save.
TEST_F(DataFilesTest, ASaveByAnotherMemberOfTheGroupKeepsTheGroupAndTheMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t kOwner = 4321, kFirst = 4322, kSecond = 4323;
  constexpr gid_t kShared = 8765;
  // The users need a way in: the folder is the group's, but not set-group-id, so that the
  // group of a new file is the saver's own unless the save gives it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0770), 0);
  ASSERT_EQ(chown(dir.path().c_str(), kOwner, kShared), 0);
  for (const DataFileSpec& spec : kDataFiles) {
    ASSERT_EQ(chown(Path(spec.file).c_str(), kOwner, kShared), 0);
    ASSERT_EQ(chmod(Path(spec.file).c_str(), 0660), 0);
  }
  for (std::filesystem::path p = dir.path().parent_path(); p != p.parent_path();
       p = p.parent_path()) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
      GTEST_SKIP() << p << " cannot be passed through by another user";
    }
  }
  const std::vector<DataFile> alone = {DataFile::kTables};
  const std::vector<DataFile> together = {DataFile::kSharePrices, DataFile::kDates};
  for (uid_t user : {kFirst, kSecond, kFirst}) {
    SCOPED_TRACE("saved by " + std::to_string(user));
    store.Tables(1).index_annual_return += 0.01f;
    store.Price(1, 1) += 1.0f;
    for (const std::vector<DataFile>* files : {&alone, &together}) {
      EXPECT_EQ(testing::RunAs(user, user, {kShared}, [&] { SaveFileList(store, *files); }), "");
      for (DataFile f : *files) {
        struct stat st;
        ASSERT_EQ(stat(Path(f).c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, kShared) << SpecOf(f).name;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << SpecOf(f).name;
        // A user may not give a file away: the owner is the saver now.
        EXPECT_EQ(st.st_uid, user) << SpecOf(f).name;
        EXPECT_EQ(ReadFile(Path(f)), [&] {
          auto bytes = EncodeFile(store, f);
          return std::string(bytes.begin(), bytes.end());
        }());
      }
    }
  }
  // Someone outside the group keeps off the files.
  store.Tables(1).index_annual_return += 0.01f;
  EXPECT_NE(testing::RunAs(5555, 5555, {}, [&] { SaveFileList(store, alone); }), "");
  EXPECT_EQ(RecoverFolder(dir.path()), "");
}

TEST_F(DataFilesTest, AReadOnlyFolderIsToldAtStartAndAnUnfinishedSaveThereIsRefused) {
  ReadOnlyFiles read_only;
  {
    ScopedFileSystem use(read_only);
    EXPECT_EQ(UnwritableNotice(dir.path()),
              "This folder cannot be written (Read-only file system). You can look at "
              "everything, but no change can be saved.");
    EXPECT_EQ(RecoverFolder(dir.path()), "");
    EXPECT_EQ(LoadMessage(), "");
    try {
      SaveTables(store);
      ADD_FAILURE() << "the save should fail";
    } catch (const SaveError& e) {
      EXPECT_EQ(std::string(e.what()),
                "tables.dta: Read-only file system. The change was not made: the record on disk "
                "is the one from before the change.");
    }
  }
  EXPECT_EQ(UnwritableNotice(dir.path()), "");
  // One file that may not be written: named.
  struct OneFile : FileSystem {
    int Access(const char* path, int how) override {
      if (std::filesystem::path(path).filename() == "div.dta") {
        errno = EACCES;
        return -1;
      }
      return FileSystem::Access(path, how);
    }
  } one_file;
  {
    ScopedFileSystem use(one_file);
    EXPECT_EQ(UnwritableNotice(dir.path()),
              "div.dta cannot be written (Permission denied). You can look at everything, but no "
              "change can be saved.");
    // As the notice says: a rename could replace the file, but a save keeps off it.
    const std::string before = ReadFile(Path(DataFile::kDividends));
    store.Dividend(1, 1).fraction += 0.001f;
    for (const std::vector<DataFile>& files :
         {std::vector<DataFile>{DataFile::kDividends},
          std::vector<DataFile>{DataFile::kFundNames, DataFile::kDividends}}) {
      try {
        SaveFileList(store, files);
        ADD_FAILURE() << "the save should fail";
      } catch (const SaveError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "div.dta: Permission denied. The change was not made: the record on disk is "
                  "the one from before the change.");
      }
      EXPECT_TRUE(ReadFile(Path(DataFile::kDividends)) == before) << "div.dta was replaced";
      EXPECT_EQ(RecoverFolder(dir.path()), "");
    }
  }
  // A save stopped dead before its renames cannot be finished on a read-only folder.
  store.Price(1, 1) += 1.0f;
  int before_renames = 0;
  {
    testing::FaultFiles count;
    ScopedFileSystem use(count);
    Store copy = store;
    TempDir scratch;
    for (const DataFileSpec& spec : kDataFiles) {
      std::filesystem::copy_file(Path(spec.file), scratch.path() / spec.name);
    }
    copy.dir = scratch.path();
    SaveFiles(copy, {DataFile::kSharePrices, DataFile::kDates});
    while (count.log[before_renames].rfind("rename", 0) != 0) ++before_renames;
  }
  {
    testing::FaultFiles crash(testing::FaultFiles::Mode::kCrash, before_renames);
    ScopedFileSystem use(crash);
    EXPECT_THROW(SaveFiles(store, {DataFile::kSharePrices, DataFile::kDates}),
                 testing::SimulatedCrash);
  }
  ASSERT_TRUE(CommitRecordPresent(dir.path()));
  {
    ScopedFileSystem use(read_only);
    try {
      RecoverFolder(dir.path());
      ADD_FAILURE() << "recovery should be refused";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()),
                "shrprc.dta: Read-only file system (while finishing a save that was interrupted; "
                "TORVEX must be able to write in this folder once to finish it)");
    }
  }
  EXPECT_NE(RecoverFolder(dir.path()), "");
  EXPECT_EQ(LoadMessage(), "");
}

// Not a record that a save could have left: named for what it is, and nothing is touched.
TEST_F(DataFilesTest, ACommitRecordThatIsAFolderIsNamedForWhatItIs) {
  const std::filesystem::path record = dir.path() / kCommitRecordName;
  std::filesystem::create_directory(record);
  std::ofstream(record / "inside") << "mine";
  std::ofstream(TempPathFor(dir.path(), DataFile::kDates)) << "partial";
  // The folder's files with their contents, and its folders by name.
  auto snapshot = [&] {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      all[e.path().filename().string()] = e.is_directory() ? "(folder)" : ReadFile(e.path());
    }
    return all;
  };
  const auto before = snapshot();
  try {
    RecoverFolder(dir.path());
    ADD_FAILURE() << "recovery should refuse";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              ".torvex-commit: is a folder; TORVEX keeps the record of a save in progress under "
              "this name, always as a plain file, so this one was not made by TORVEX (remove it "
              "or give it another name)");
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(ReadFile(record / "inside"), "mine");
  store.Tables(1).index_annual_return += 0.01f;
  for (const std::vector<DataFile>& files :
       {std::vector<DataFile>{DataFile::kTables},
        std::vector<DataFile>{DataFile::kTables, DataFile::kDates}}) {
    try {
      SaveFileList(store, files);
      ADD_FAILURE() << "the save should be refused";
    } catch (const SaveError& e) {
      EXPECT_EQ(std::string(e.what()),
                "tables.dta: .torvex-commit is a folder, which TORVEX did not make; remove it or "
                "give it another name. The change was not made: the record on disk is the one "
                "from before the change.");
    }
    EXPECT_EQ(snapshot(), before);
  }
}

// A folder listing that takes many reads of the kernel's entries (long names, hundreds of
// them) gives every name once, whatever it is, and never "." or "..".
TEST(FolderListingTest, EveryNameOnceAndTheFailuresByErrno) {
  TempDir folder;
  std::set<std::string> made;
  for (int i = 0; i < 300; ++i) {
    std::string name = std::to_string(i) + "-" + std::string(100, 'n');
    WriteFile(folder.path() / name, "x");
    made.insert(name);
  }
  std::filesystem::create_directory(folder.path() / "a folder");
  std::filesystem::create_symlink("nowhere", folder.path() / ".a link");
  made.insert("a folder");
  made.insert(".a link");
  std::vector<std::string> names{"left from before"};
  ASSERT_EQ(Files().ListFolder(folder.path().c_str(), names), 0);
  EXPECT_EQ(names.size(), made.size());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), made);

  EXPECT_EQ(Files().ListFolder((folder.path() / "not there").c_str(), names), -1);
  EXPECT_EQ(errno, ENOENT);
  const std::string file = (folder.path() / ("1-" + std::string(100, 'n'))).string();
  EXPECT_EQ(Files().ListFolder(file.c_str(), names), -1);
  EXPECT_EQ(errno, ENOTDIR);
}

// The program's start reads and checks the whole record, the archive and the print file
// included, before anything is drawn: every fault refuses the opening with the words of a whole
// load, and what an interrupted backup left goes with the recovery, whatever follows it.
TEST_F(DataFilesTest, TheStartReadsAndChecksTheWholeRecordBeforeAnythingIsDrawn) {
  auto image_of = [&](const std::function<void(Store&)>& change, DataFile file) {
    Store changed = store;
    change(changed);
    std::vector<uint8_t> bytes = EncodeFile(changed, file);
    return std::string(bytes.begin(), bytes.end());
  };
  using Fault = std::function<void(const std::filesystem::path&)>;
  auto file_in = [](const std::filesystem::path& d, DataFile f) { return d / SpecOf(f).name; };
  auto no_marker = [&](DataFile f) -> Fault {
    return [&, f](const std::filesystem::path& d) {
      std::string bytes = ReadFile(file_in(d, f));
      bytes[0] = 0;
      WriteFile(file_in(d, f), bytes);
    };
  };
  struct Case {
    const char* name;
    Fault fault;
  };
  const std::vector<Case> cases{
      {"nothing", [](const std::filesystem::path&) {}},
      {"fundnam.dta missing",
       [&](const std::filesystem::path& d) {
         std::filesystem::remove(file_in(d, DataFile::kFundNames));
       }},
      {"div.dta a folder",
       [&](const std::filesystem::path& d) {
         std::filesystem::remove(file_in(d, DataFile::kDividends));
         std::filesystem::create_directory(file_in(d, DataFile::kDividends));
       }},
      {"shrprc.dta a byte short",
       [&](const std::filesystem::path& d) {
         std::filesystem::resize_file(file_in(d, DataFile::kSharePrices),
                                      kHeaderSize + SpecOf(DataFile::kSharePrices).length - 1);
       }},
      {"shrdts.dta a link",
       [&](const std::filesystem::path& d) {
         std::filesystem::rename(file_in(d, DataFile::kDates), d / "dates-copy");
         std::filesystem::create_symlink("dates-copy", file_in(d, DataFile::kDates));
       }},
      {"tables.dta with a colour out of range",
       [&](const std::filesystem::path& d) {
         WriteFile(file_in(d, DataFile::kTables),
                   image_of([](Store& s) { s.Tables(2).foreground = 16; }, DataFile::kTables));
       }},
      {"tables.dta with no marker", no_marker(DataFile::kTables)},
      {"div.dta with no marker", no_marker(DataFile::kDividends)},
      {"archive.csv with a line that is no row",
       [&](const std::filesystem::path& d) { WriteFile(d / kArchiveFile, "no archive\r\n"); }},
      {"the print file a link to div.dta",
       [&](const std::filesystem::path& d) {
         std::filesystem::create_symlink("div.dta", d / "print.txt");
         WriteFile(d / kSettingsFile, "printer = print.txt\n");
       }},
      {"shrprc.dta with a price that is no number",
       [&](const std::filesystem::path& d) {
         WriteFile(
             file_in(d, DataFile::kSharePrices),
             image_of([](Store& s) { s.Price(3, 2) = std::nanf(""); }, DataFile::kSharePrices));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    for (const DataFileSpec& spec : kDataFiles) {
      std::filesystem::copy_file(Path(spec.file), folder.path() / spec.name);
    }
    // What an interrupted backup left goes before the files are read, whatever they hold.
    const std::filesystem::path leftover =
        folder.path() / kBackupsFolder / ".0007_2026-12-24_001512.new";
    std::filesystem::create_directories(leftover);
    WriteFile(leftover / "div.dta", "cut short");
    c.fault(folder.path());
    std::string whole_load_says;
    {
      Store loaded;
      loaded.dir = folder.path();
      try {
        LoadAllFiles(loaded);
        LoadSettings(folder.path());
      } catch (const LoadError& e) {
        whole_load_says = e.what();
      }
    }
    ASSERT_EQ(whole_load_says.empty(), &c == &cases.front()) << whole_load_says;
    OpenOptions options;
    options.write = true;
    options.unwritable_notice = true;
    OpenRecord record;
    std::string error;
    const bool opened = OpenRecordAt(folder.path(), options, record, error);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    if (!whole_load_says.empty()) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(error, whole_load_says);
      continue;
    }
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(record.store.FundCount(), store.FundCount());
    for (const DataFileSpec& spec : kDataFiles) {
      const std::vector<uint8_t> bytes = EncodeFile(record.store, spec.file);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                ReadFile(file_in(folder.path(), spec.file)))
          << spec.name;
    }
  }
}

class StartNoticeTest : public testing::ScreenTest {};

TEST_F(StartNoticeTest, NoticesAreWrappedAndWaitForAKey) {
  terminal.Press(keys::kEnter);
  ASSERT_TRUE(Run([](App& a) {
    ShowStartNotices(a.screen, {"",
                                "A save that was interrupted has been completed: fundnam.dta, "
                                "div.dta, shrprc.dta and shrdts.dta are the new version.",
                                "This folder cannot be written (Permission denied)."});
  }));
  EXPECT_EQ(terminal.keys_read, 1);
  EXPECT_EQ(Text(3, 1, 80),
            "  A save that was interrupted has been completed: fundnam.dta, div.dta,         ");
  EXPECT_EQ(Text(4, 3, 46), "shrprc.dta and shrdts.dta are the new version.");
  EXPECT_EQ(Text(5, 1, 80), std::string(80, ' '));
  EXPECT_EQ(Text(6, 3, 50), "This folder cannot be written (Permission denied).");
  EXPECT_EQ(Text(8, 3, 28), "Press any key to continue...");
  // Nothing to say: no screen, no key.
  terminal.keys_read = 0;
  ASSERT_TRUE(Run([](App& a) { ShowStartNotices(a.screen, {"", ""}); }));
  EXPECT_EQ(terminal.keys_read, 0);
}

}  // namespace
}  // namespace torvex
