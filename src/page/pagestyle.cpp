/*
 * Holds the page's style sheet as one constant string and hands it out unchanged. Its selectors
 * rely on class names and ids-free structure written by the page builders, such as grid,
 * chart-wide, chart-narrow and lead, so a renamed class must change on both sides. Colours pass
 * through variables that the dark block replaces on screens only, which leaves paper light. The
 * order of the rules matters: the print block comes last so that it overrides earlier rules of
 * equal weight, among them the width rule that hides the wide chart below 52rem and is not limited
 * to screens.
 */
#include "page/pagestyle.h"

namespace torvex::page {

namespace {

// The colours are variables, dark ones on a screen set to dark: text at least 4.5:1 and every
// line at least 3:1 against the background. The chart's lines take colours of the same
// contrast on the dark background, each near its light one's hue.
constexpr std::string_view kStyle = R"(
:root{--fg:#111;--bg:#fff;--muted:#444;--note:#333;--rule:#d4d4d4;--heavy:#555;--link:#0645ad;--dash:#595959;--edge:rgba(0,0,0,.3);--clear:rgba(255,255,255,0)}
@media screen and (prefers-color-scheme:dark){:root{color-scheme:dark;--fg:#e8e8e8;--bg:#15171a;--muted:#c4c4c4;--note:#d0d0d0;--rule:#6a6f76;--heavy:#a3a9b0;--link:#9cc0ff;--dash:#a8a8a8;--edge:rgba(255,255,255,.4);--clear:rgba(21,23,26,0)}
svg .bg{fill:var(--bg)}svg text{fill:var(--fg)}svg .notes text{fill:var(--note)}
svg .value-axis line{stroke:#6a6f76}svg .value-axis .level{stroke:#a3a9b0}svg .frame,svg .date-axis line{stroke:var(--fg)}
svg .si{stroke:var(--fg)}svg .fi{fill:var(--fg)}
svg .s0{stroke:#7b96ff}svg .f0{fill:#7b96ff}svg .s1{stroke:#f08a3c}svg .f1{fill:#f08a3c}
svg .s2{stroke:#e0609a}svg .f2{fill:#e0609a}svg .s3{stroke:#a9b98a}svg .f3{fill:#a9b98a}
svg .s4{stroke:#f5b3dd}svg .f4{fill:#f5b3dd}svg .s5{stroke:#c08a3e}svg .f5{fill:#c08a3e}
svg .s6{stroke:#be64ff}svg .f6{fill:#be64ff}svg .s7{stroke:#7fd1e0}svg .f7{fill:#7fd1e0}}
body{margin:0 auto;max-width:76rem;padding:1rem;font-family:system-ui,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;line-height:1.4;color:var(--fg);background:var(--bg)}
h1{font-size:1.6rem;margin:.2rem 0}
h2{font-size:1.25rem;margin:2rem 0 .4rem;padding-bottom:.2rem;border-bottom:2px solid var(--heavy)}
h3{font-size:1.15rem;margin:1.4rem 0 .3rem}
h4{font-size:1rem;margin:.8rem 0 .3rem}
p{margin:.3rem 0}
nav ol{margin:.3rem 0;padding-left:1.6rem;columns:2 16rem}
nav li{padding:.1rem 0}
nav a{display:inline-block;min-height:24px;padding:.15rem 0}
a{color:var(--link)}
.grid{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,34rem),1fr));gap:0 2.5rem}
.scroll{overflow-x:auto;margin:.6rem 0;max-width:100%;container-type:inline-size scroll-state;background:linear-gradient(to left,var(--bg) 40%,var(--clear)) right/3rem 100% no-repeat local,radial-gradient(farthest-side at 100% 50%,var(--edge),rgba(0,0,0,0)) right/1rem 100% no-repeat scroll}
.print-only{display:none}
table{border-collapse:separate;border-spacing:0;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:bold;padding:.3rem 0;position:sticky;left:0;max-width:calc(100vw - 2rem);max-width:100cqi;overflow-wrap:anywhere}
h1,h3{overflow-wrap:anywhere}
th,td{padding:.2rem .45rem;border-bottom:1px solid var(--rule)}
thead th{vertical-align:bottom;text-align:right;font-weight:600;border-bottom:2px solid var(--heavy)}
thead th:first-child,tbody th{text-align:left;position:sticky;left:0;z-index:1;background:var(--bg)}
tbody th{font-weight:normal;white-space:nowrap}
td{text-align:right;white-space:nowrap}
td:empty::after{content:"-";color:var(--dash)}
td.words{text-align:left;white-space:normal;min-width:10rem}
td.words:empty::after{content:""}
tr.index th,tr.index td{border-top:1px solid var(--heavy);font-style:italic}
.sub{font-weight:normal;font-size:.9em}
.cue{display:none;font-weight:normal;font-size:.85em;color:var(--muted)}
@container scroll-state(scrollable:x){.cue{display:inline}}
@supports not (container-type:scroll-state){@media (max-width:45rem){.wide .cue{display:inline}}}
.note{font-size:.9rem;color:var(--note)}
figure{margin:1rem 0}
svg{max-width:100%;height:auto}
.chart-narrow{display:none}
details{margin:.3rem 0 .8rem;border:1px solid var(--rule);border-radius:4px;padding:.2rem .6rem}
summary{cursor:pointer;font-weight:600;padding:.3rem 0;min-height:24px}
dt{font-weight:600;margin-top:.4rem}
dd{margin:0 0 0 1.5rem}
@media (max-width:51.99rem){.chart-wide{display:none}.chart-narrow{display:block}.chart-narrow svg{width:min(100%,25rem)}}
@media (max-width:40rem){body{padding:.5rem;font-size:.85rem}th,td{padding:.15rem .2rem}tbody th{white-space:normal;min-width:5rem;max-width:7rem}thead .sub{font-size:.75em}}
@media print{
@page{margin:12mm}
body{max-width:none;padding:0;font-size:8pt}
a{color:inherit;text-decoration:none}
nav,.screen-only,summary,.cue,.chart-narrow{display:none}
.print-only,.chart-wide{display:block}
.grid{display:flex;flex-wrap:wrap;align-items:flex-start;column-gap:2.5em}
.grid>.scroll{flex:0 1 auto;min-width:0}
.scroll{overflow:visible;background:none;container-type:normal}
thead th:first-child,tbody th,caption{position:static}
caption{max-width:none}
h2{font-size:13pt;margin:12pt 0 4pt}
h3{font-size:11pt;margin:9pt 0 3pt}
h4{font-size:9pt;margin:5pt 0 2pt}
h2,h3,h4,.lead{break-after:avoid;page-break-after:avoid}
.note{break-before:avoid;page-break-before:avoid}
p,dd{orphans:3;widows:3}
table,figure,.keep{break-inside:avoid;page-break-inside:avoid}
.small table{font-size:7pt}
.long{columns:12em;column-gap:1.5em}
.long.w9{columns:9em}.long.w10{columns:10em}.long.w11{columns:11em}.long.w13{columns:13em}.long.w14{columns:14em}
.long.w16{columns:16em}.long.w18{columns:18em}.long.w20{columns:20em}.long.w24{columns:24em}.long.w0{columns:auto}
.long table{break-inside:auto;page-break-inside:auto;width:100%}
.long tr{break-inside:avoid}
.long.whole{break-inside:avoid;page-break-inside:avoid}
.long tbody th{min-width:0;white-space:nowrap}
details{border:none;padding:0;margin:0}
details::details-content{display:block;content-visibility:visible}
th,td{padding:1pt 2.5pt}
tbody th{white-space:normal;min-width:6.5em;overflow-wrap:anywhere}
td.words{min-width:8em}
}
)";

}  // namespace

// The view points at a string literal, which lives as long as the program, so callers may keep it
// without copying. PerformancePage places the text unescaped inside a style element, so the sheet
// must never contain that element's closing tag. Three rules are easy to break from outside: the
// dash for a missing figure appears only in a cell with nothing in it, not even a space; the
// sticky first column needs its own background, or scrolled figures would show through it; and the
// folded sections print open only through the details-content rule, as the summary that opens them
// is hidden on paper.
std::string_view PageStyle() { return kStyle; }

}  // namespace torvex::page
