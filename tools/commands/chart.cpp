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

// The row of chart in the commands table: its help, options and examples.
const Command kChartCommand = {
    "chart",
    "[DIR] --months N [--date DATE] [--fund NAME|POSITION]... [--index] [--format F] "
    "[--scale S] [--output FILE] [--ascii]",
    "draw the growth of 10,000 as SVG or text",
    "Draws how 10,000 invested at the start of a period grew, one point per stored price "
    "date, with dividends reinvested exactly as the percent table counts them.\n\n"
    "The period ends on the stored price date given and starts on the date the tables "
    "choose for a period of N months, so the last point of each line is 10,000 times one "
    "plus the percent table's figure, except for a series without a price on the start or "
    "the end date: it has no such figure and is left out, with a note (as is one whose "
    "growth is too large to draw, the percent table's \"overflow\"). When that start is not "
    "exact, a note names it.",
    {kDateOption,
     {"--months", 'm', "N",
      "The period: one of the table lengths 1, 2, 3, 6, 12, 24, 36, 48, 60, 72, 84, 96, 108 "
      "or 120, or whole years up to 600 months, reaching back into the archive.",
      nullptr, LongMonthsProblem},
     {"--fund", 0, "NAME|POSITION",
      "A fund to draw, by its name (case does not matter) or its display position; may be "
      "given more than once. Without it every fund is drawn, in display order."},
     {"--index", 'i', nullptr,
      "Also draw the market index, as a black dashed line, credited with its annual return "
      "as in the tables."},
     {"--format", 'f', "F",
      "svg: one self-contained SVG picture (title, date and value axes, a line per series, "
      "a legend with each final value); text: the chart in 80 columns with a letter per fund "
      "and a legend below. Left out, it follows the output file's name: .svg gives svg, "
      ".txt or no extension text; any other extension is refused, and so is a name that "
      "asks for the other format.",
      "svg|text"},
     {"--scale", 0, "S",
      "The value axis: log, linear, or auto (the default), which is logarithmic when the "
      "largest final value is at least 10 times the smallest, so that one fund's long growth "
      "does not flatten the others.",
      "log|linear|auto"},
     kOutputOption,
     {"--ascii", 0, nullptr,
      "Text without line-drawing characters; letters beyond ASCII in names become ?. This "
      "is the default where the locale does not read UTF-8 (LC_ALL=C, say)."}},
    "torvex-data chart ~/funds --months 60 --index -o growth.svg\n"
    "torvex-data chart ~/funds -d 2026-11-30 -m 12 --fund 1 --index",
    RunChart};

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
  // A chart shows nothing of the trades: they are not read.
  if (std::string error; !LoadForReading(dir, store, &settings, error, true, false))
    return Fail(error);
  std::string picture;
  try {
    std::string error;
    std::optional<StoredDate> date =
        ResolveStoredDate(store, args.Value("--date", ""), error, DateReach::kHistory);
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
    picture = format == "svg"
                  ? ChartSvg(chart, look)
                  : ChartText(chart, title, args.Has("--ascii") || !LocaleIsUtf8(), scale);
  } catch (const ChartError& e) {
    return Fail(e.what());
  }
  return WriteOutput(dir, output, picture);
}

}  // namespace torvex::cli
