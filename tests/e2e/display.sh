#!/usr/bin/env bash
# What the terminal's settings change: in a locale without UTF-8 the key hints keep their
# arrows (the terminal's own arrow characters); NO_COLOR gives the monochrome scheme; on a
# UTF-8 terminal the letters of the PC set beyond ASCII typed into the name fields are stored
# as the PC codes the files hold.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
ESC=$'\033'

# LANG=C: no blanks where the arrows stand; the box lines are the terminal's line drawing.
LOCALE_NAME=C start
wait_for "= select"
expect_at 24 16 " moves hi-lite bar || "
expect_at 24 40 " changes menu || "
up_down=$(row 24 | cut -c14-15)
left_right=$(row 24 | cut -c38-39)
case "$up_down$left_right" in
  "^v<>" | "↑↓←→") ;;
  *) fail "the key hints' arrows read '$up_down' and '$left_right'" ;;
esac
# (the pane reads the alternate character set's letter for a line, "q")
case "$(row 3 | cut -c2-11)" in
  "──────────" | "qqqqqqqqqq") ;;
  *) fail "row 3 is no line: $(row 3)" ;;
esac
quit_from_first_menu
stop

# NO_COLOR set: no colour at all, the hi-lite bar in reverse video.
START_ENV="NO_COLOR=1" start
wait_for "= select"
colours=$(pane_colours)
if grep -qE "${ESC}\[([34][0-7]|9[0-7]|10[0-7]|[34]8;)" <<<"$colours"; then
  fail "colours with NO_COLOR set: $(grep -oE "${ESC}\[[0-9;]*m" <<<"$colours" | sort -u | tr -d '\033' | tr '\n' ' ')"
fi
grep -qF "${ESC}[7m Update share prices" <<<"$colours" || fail "the hi-lite bar is not in reverse video"
quit_from_first_menu
stop
# Set but empty, it asks for nothing: the stored colours (the bar black on cyan).
START_ENV="NO_COLOR=" start
wait_for "= select"
grep -qF "${ESC}[30m${ESC}[46m Update share prices" <(pane_colours) || fail "no colours with NO_COLOR empty"
quit_from_first_menu
stop

# A new fund and the index named with letters beyond ASCII.
start
wait_for "= select"
keys Down Down Enter  # " Add a new fund to list "
wait_for "Type the new fund name:"
type_text "Zürich £ é"
keys Enter
wait_for "= select"
keys Left Left  # " Configure "
wait_for "Select name of market index"
keys Up Enter  # its last item
wait_for "Type the new market index name:"
type_text "Ibex ñ"
keys Enter
wait_for "= select"
keys Left Left Enter  # " View/Edit Files ", " Fund names list "
wait_for "Select next step"
pane | grep -qF "Zürich £ é" || fail "the fund names list does not show the new name"
keys Escape
wait_for "= select"
keys Left  # back to the first menu
quit_from_first_menu
names=$(od -An -c "$DATA/fundnam.dta" | tr -d ' \n')
grep -qF 'Z201rich234202' <<<"$names" || fail "fundnam.dta does not hold the PC codes of Zürich £ é: $names"
grep -qF 'Ibex244' <<<"$names" || fail "fundnam.dta does not hold the PC code of the index's ñ"
"$TORVEX_DATA" check --list "$DATA" | grep -qF "Zürich £ é" || fail "torvex-data does not read the name back"
echo "ok"
