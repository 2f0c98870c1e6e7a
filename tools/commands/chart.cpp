// torvex-data chart: the growth of 10,000 in funds and the market index, as an SVG picture or
// as text in 80 columns.
#include <cstdio>
#include <fstream>

#include "chart/growth.h"
#include "chart/svg.h"
#include "chart/textchart.h"
#include "commands/commands.h"
#include "core/cp437.h"
#include "core/datastore.h"
#include "core/settings.h"

namespace torvex::cli {

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Whether a path names one of the folder's own files, which a chart must never replace.
bool IsDataFile(const std::filesystem::path& dir, const std::filesystem::path& output) {
  std::error_code ec;
  for (const DataFileSpec& spec : kDataFiles) {
    if (std::filesystem::equivalent(dir / spec.name, output, ec)) return true;
  }
  return std::filesystem::equivalent(dir / kSettingsFile, output, ec);
}

}  // namespace

int RunChart(const Args& args) {
  ChartRequest request;
  request.date_text = args.Value("--date", "");
  if (request.date_text.empty()) return Usage("chart needs --date MM/DD/YY");
  const std::string months = args.Value("--months", "");
  if (months.empty() || months.size() > 3 ||
      months.find_first_not_of("0123456789") != std::string::npos) {
    return Usage("chart needs --months N, a number of months");
  }
  request.months = std::stoi(months);
  request.index = args.Has("--index");
  const std::string output = args.Value("--output", "");
  const std::string format = args.Value("--format", EndsWith(output, ".svg") ? "svg" : "text");
  if (format != "svg" && format != "text") return Usage("--format is svg or text");
  if (args.Has("--ascii") && format != "text") return Usage("--ascii is for --format text");

  const std::filesystem::path dir = DirOf(args);
  Store store;
  Settings settings;
  if (std::string error; !LoadForReading(dir, store, &settings, error)) return Fail(error);
  if (!output.empty() && IsDataFile(dir, output)) {
    return Fail(output + " is a file of the data folder; choose another --output");
  }
  std::string picture;
  try {
    for (const std::string& fund : args.Values("--fund")) {
      request.slots.push_back(FindFund(store, fund));
    }
    const GrowthChart chart = ComputeGrowthChart(store, request);
    const std::string title = Cp437ToUtf8(settings.title);
    picture =
        format == "svg" ? ChartSvg(chart, title) : ChartText(chart, title, args.Has("--ascii"));
  } catch (const ChartError& e) {
    return Fail(e.what());
  }
  if (output.empty()) {
    std::fputs(picture.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << picture;
  out.close();
  if (!out) return Fail(output + ": cannot write");
  return 0;
}

}  // namespace torvex::cli
