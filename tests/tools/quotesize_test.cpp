// A quote file of any size is read a piece at a time: a journal of daily prices far larger than
// the 8 MiB that quote files were once held to goes through import with the memory of the
// prices the record can use, not of the file. (The speed is the benchmarks' business.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "exchange/quotes.h"
#include "support/run_binary.h"
#include "support/test_app.h"

extern char** environ;

namespace torvex {
namespace {

struct Measured {
  int status = -1;
  long peak_kb = 0;  // the command's largest resident set
  std::string out, err;
};

// torvex-data run in dir with its words, without a shell, measured by the kernel.
Measured RunMeasured(const std::filesystem::path& dir, std::vector<std::string> words) {
  words.insert(words.begin(), TORVEX_DATA_BIN);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "TORVEX_DIR=", 11) != 0) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(::open("/dev/null", O_RDONLY), 0);
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  Measured m;
  int raw = 0;
  rusage usage{};
  if (::wait4(pid, &raw, 0, &usage) == pid && WIFEXITED(raw)) m.status = WEXITSTATUS(raw);
  m.peak_kb = usage.ru_maxrss;
  m.out = testing::ReadFile(out);
  m.err = testing::ReadFile(err);
  return m;
}

TEST(QuoteSizeTest, AJournalOfAnySizeIsReadInTheMemoryOfWhatTheRecordCanUse) {
  testing::TempDir work;
  ASSERT_EQ(testing::Data(work.path(), "init --demo demo").status, 0);
  const std::filesystem::path demo = work.path() / "demo";
  // Forty years of days: two of the record's funds and its index among 47 other commodities.
  std::FILE* big = std::fopen((demo / "big.journal").c_str(), "w");
  ASSERT_NE(big, nullptr);
  const char* const kept[] = {"Demo Growth Fund", "Demo Income Fund", "Demo Stock Index"};
  const int first = exchange::DayNumber(2000, 1, 1), last = exchange::DayNumber(2039, 12, 31);
  for (int day = first; day <= last; ++day) {
    const std::string date = exchange::IsoOfDay(day);
    for (int c = 0; c < 50; ++c) {
      std::fprintf(big, "P %s \"%s%.0d\" %d.%02d USD\n", date.c_str(),
                   c < 3 ? kept[c] : "Other commodity ", c < 3 ? 0 : c, 10 + c + (day % 97),
                   day % 100);
    }
  }
  std::fclose(big);
  const long size_kb = static_cast<long>(std::filesystem::file_size(demo / "big.journal") / 1024);
  ASSERT_GT(size_kb, 20 * 1024);
  testing::WriteFile(demo / "small.journal", "P 2026-11-30 \"Demo Growth Fund\" 50.51\n");

  const Measured small = RunMeasured(demo, {"import", "--quotes", "small.journal", "--dry-run"});
  ASSERT_EQ(small.status, 0) << small.err;
  const Measured r =
      RunMeasured(demo, {"import", "--quotes", "big.journal", "--replace", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("8 MiB"), std::string::npos) << r.err;
  // Each of the three series has a quote on each of the record's 121 month ends.
  EXPECT_NE(r.out.find("  series without quotes: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 363"), std::string::npos) << r.out;
  // The file held whole would add its size; the reader adds the three series' prices.
  EXPECT_LT(r.peak_kb - small.peak_kb, size_kb / 2)
      << "peak " << r.peak_kb << " kB against " << small.peak_kb << " kB for a file of " << size_kb
      << " kB";
}

}  // namespace
}  // namespace torvex
