// torvex-data chart: the growth of 10,000 in funds and the market index, as an SVG picture or
// as text in 80 columns.
#include <cstdio>

#include "chart/growth.h"
#include "chart/svg.h"
#include "chart/textchart.h"
#include "commands/commands.h"
#include "commands/dates.h"
#include "commands/output.h"
#include "core/cp437.h"
#include "store/ownfiles.h"
#include "store/settings.h"
#include "store/store.h"

namespace torvex::cli {

int RunChart(const Args& args) {
  ChartRequest request;
  // The parser took only one of the tables' lengths.
  if (!args.Has("--months")) return Usage("chart needs --months N, a number of months", "chart");
  request.months = std::stoi(args.Value("--months", ""));
  request.index = args.Has("--index");
  const std::filesystem::path dir = DirOf(args);
  const std::string output = args.Value("--output", "-");
  if (output != "-" && IsOwnFile(dir, output)) {
    return Fail(output + " is one of the data folder's own files; choose another --output");
  }
  std::string problem;
  const std::string format =
      OutputFormat(args, "chart", {{".svg", "svg"}, {".txt", "text"}}, "text", problem);
  if (format.empty()) return Usage(problem, "chart");
  if (args.Has("--ascii") && format != "text") {
    return Usage("--ascii is for --format text", "chart");
  }
  const std::string scale_name = args.Value("--scale", "auto");
  ChartScale scale = ChartScale::kAuto;
  if (scale_name == "log") {
    scale = ChartScale::kLog;
  } else if (scale_name == "linear") {
    scale = ChartScale::kLinear;
  } else if (scale_name != "auto") {
    return Usage("--scale is log, linear or auto", "chart");
  }

  Store store;
  Settings settings;
  if (std::string error; !LoadForReading(dir, store, &settings, error)) return Fail(error);
  std::string picture;
  try {
    std::string error;
    std::optional<StoredDate> date = ResolveStoredDate(store, args.Value("--date", ""), error);
    if (!date) return Fail(error);
    request.date_text = date->date_text;
    for (const std::string& fund : args.Values("--fund")) {
      request.slots.push_back(FindFund(store, fund));
    }
    const GrowthChart chart = ComputeGrowthChart(store, request);
    const std::string title = Cp437ToUtf8(settings.title);
    ChartLook look;
    look.title = title;
    look.scale = scale;
    picture = format == "svg" ? ChartSvg(chart, look)
                              : ChartText(chart, title, args.Has("--ascii"), scale);
  } catch (const ChartError& e) {
    return Fail(e.what());
  }
  return WriteOutput(dir, output, picture);
}

}  // namespace torvex::cli
