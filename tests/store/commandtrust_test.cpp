// A command named in a settings file runs only when no one else could have put it there; the
// user's own settings file names the commands for every folder.
#include "store/commandtrust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/test_app.h"

namespace torvex {
namespace {

constexpr uid_t kMe = 54321, kOther = 54322;
constexpr gid_t kMine = 54321, kShared = 54000;

// The members of each group, as the system would say: a group of one and a shared one.
std::vector<uid_t> Members(gid_t gid) {
  if (gid == kMine) return {kMe};
  if (gid == kShared) return {kMe, kOther};
  return {};
}

SettingsSource Source(uid_t owner, gid_t group, mode_t mode, uid_t folder_owner,
                      mode_t folder_mode) {
  SettingsSource s;
  s.shown = "torvex.ini";
  s.folder_shown = "funds";
  s.read = true;
  s.file.st_uid = owner;
  s.file.st_gid = group;
  s.file.st_mode = S_IFREG | mode;
  s.folder.st_uid = folder_owner;
  s.folder.st_gid = group;
  s.folder.st_mode = S_IFDIR | folder_mode;
  return s;
}

TEST(CommandTrustTest, OnlyAFileAndFolderThatNoOneElseCanWriteMayNameACommand) {
  const struct {
    SettingsSource source;
    const char* why;   // "" when no one else can write it
    const char* mend;  // how that is mended
  } cases[] = {
      {Source(kMe, kMine, 0644, kMe, 0755), "", ""},
      {Source(0, 0, 0644, 0, 0755), "", ""},          // root's file in root's folder
      {Source(kMe, kMine, 0664, kMe, 0775), "", ""},  // the user's own group of one
      {Source(kOther, kShared, 0644, kMe, 0755), "torvex.ini belongs to user id 54322, not to you",
       "only its owner can change that"},
      {Source(kMe, kShared, 0664, kMe, 0755),
       "torvex.ini can be written by the members of group id 54000 (mode 0664)",
       "chmod go-w funds/torvex.ini mends it"},
      {Source(kMe, kMine, 0666, kMe, 0755), "torvex.ini can be written by anyone (mode 0666)",
       "chmod go-w funds/torvex.ini mends it"},
      {Source(kMe, kShared, 0644, kMe, 02775),
       "its folder funds can be written by the members of group id 54000 (mode 2775)",
       "chmod go-w funds mends it"},
      {Source(kMe, kMine, 0644, kMe, 0777), "its folder funds can be written by anyone (mode 0777)",
       "chmod go-w funds mends it"},
      {Source(kMe, kMine, 0644, kOther, 0755),
       "its folder funds belongs to user id 54322, not to you", "only its owner can change that"},
  };
  for (const auto& c : cases) {
    std::string mend;
    const std::string why = OthersCanWrite(c.source, kMe, Members, &mend);
    EXPECT_EQ(why, c.why);
    if (!why.empty()) {
      EXPECT_EQ(mend, c.mend) << why;
    }
  }
  // A group whose members the system does not list could be anyone's.
  EXPECT_NE(OthersCanWrite(Source(kMe, 54999, 0664, kMe, 0755), kMe, Members), "");
  // No file read: nothing named a command.
  EXPECT_EQ(OthersCanWrite(SettingsSource{}, kMe, Members), "");
}

// The user's own settings file, in a folder of the test's: put in place for a test's lifetime.
class OwnSettings {
 public:
  explicit OwnSettings(const std::filesystem::path& config) {
    if (const char* was = std::getenv("XDG_CONFIG_HOME")) saved_ = was;
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::filesystem::create_directories(config / "torvex");
  }
  ~OwnSettings() {
    if (saved_) {
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(CommandTrustTest, TheUsersOwnFetchAndPrinterLinesTakeThePlaceOfTheFolders) {
  testing::TempDir home, data;
  OwnSettings own(home.path());
  const std::filesystem::path own_file = home.path() / "torvex" / "torvex.ini";
  EXPECT_EQ(OwnSettingsPath(), own_file);
  std::ofstream(data.path() / "torvex.ini")
      << "title = Shared\nfetch = theirs {symbol}\nprinter = |their-lp\n";
  // Anyone may write the folder's file: its commands are refused, with the way out.
  ASSERT_EQ(::chmod((data.path() / "torvex.ini").c_str(), 0666), 0);
  Settings s = ReadSettings(data.path());
  EXPECT_FALSE(s.fetch_own);
  EXPECT_EQ(CommandRefusal(s, CommandSetting::kFetch, Members),
            "torvex.ini: line 2: the fetch command is not run: torvex.ini can be written by anyone "
            "(mode 0666), so it may be someone else's command. TORVEX runs a command only from a "
            "file that no one else can write (chmod go-w " +
                (data.path() / "torvex.ini").string() + " mends it), such as your own " +
                own_file.string() + ", whose fetch line no data folder's settings override.");
  EXPECT_NE(
      CommandRefusal(s, CommandSetting::kPrinter, Members).find("line 3: the printer command"),
      std::string::npos);
  EXPECT_NE(SettingsWarning(s, data.path()).find("torvex.ini can be written by anyone (mode 0666)"),
            std::string::npos);

  // The user's own lines are the ones used, and they may run.
  std::ofstream(own_file)
      << "# mine\nfetch = mine {symbol}\nfetch timeout = 9\nprinter = |lp -d \"Office One\"\n";
  ASSERT_EQ(::chmod(own_file.c_str(), 0600), 0);
  ASSERT_EQ(::chmod((home.path() / "torvex").c_str(), 0700), 0);
  s = ReadSettings(data.path());
  EXPECT_EQ(s.title, "Shared");
  EXPECT_EQ(s.fetch, "mine {symbol}");
  EXPECT_EQ(s.fetch_timeout, 9);
  EXPECT_EQ(s.printer, "|lp -d \"Office One\"");
  EXPECT_TRUE(s.fetch_own && s.printer_own);
  EXPECT_EQ(CommandRefusal(s, CommandSetting::kFetch, Members), "");
  EXPECT_EQ(CommandRefusal(s, CommandSetting::kPrinter, Members), "");
  // The user's own file is held to the same rule, and names itself.
  ASSERT_EQ(::chmod(own_file.c_str(), 0606), 0);
  s = ReadSettings(data.path());
  EXPECT_EQ(CommandRefusal(s, CommandSetting::kFetch, Members)
                .rfind(own_file.string() + ": line 2: the fetch command is not run: " +
                           own_file.string() + " can be written by anyone",
                       0),
            0u)
      << CommandRefusal(s, CommandSetting::kFetch, Members);

  // It holds the commands only: another setting there is a fault by its line.
  std::ofstream(own_file) << "fetch = mine\ntitle = Mine\n";
  try {
    ReadSettings(data.path());
    ADD_FAILURE() << "a title in the user's own file was taken";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              own_file.string() +
                  ": line 2: only fetch, fetch timeout and printer lines belong in your own "
                  "settings file; the others are each data folder's torvex.ini");
  }
}

TEST(CommandTrustTest, APrinterPipeIsSplitAsTheFetchLineIs) {
  EXPECT_EQ(ParseSettings("printer = |lp -d 'Office One' -o \"a b\"\n").printer,
            "|lp -d 'Office One' -o \"a b\"");
  try {
    ParseSettings("printer = |lp -d \"Office\n");
    ADD_FAILURE() << "an unclosed quote was taken";
  } catch (const LoadError& e) {
    EXPECT_STREQ(e.what(), "torvex.ini: line 1: printer: a quote (\") is never closed");
  }
}

}  // namespace
}  // namespace torvex
