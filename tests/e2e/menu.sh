#!/usr/bin/env bash
# The menu bar in a real terminal: heading, title, moving about, help, and Quit.
source "$(dirname "$0")/lib.sh" "$@"
make_demo
start
wait_for "Fund Performance - TORVEX, V1.1"
expect_at 1 26 "Fund Performance - TORVEX, V1.1"
title="DEMO DATA - sample funds and prices, not real ones"  # 50 characters: column 16
expect_at 2 16 "$title"
expect_at 4 4 " Add/Update "
expect_at 6 2 "║  Update share prices      ║"
expect_at 24 1 " <F1>=Help "
expect_at 24 57 "<Enter/Return> = select"
# The README's picture of the menu is this very screen, row for row.
readme_menu() {
  awk '/^The main menu, as `make run` shows it/ { found = 1 }
    found && /^```$/ { if (inside) exit; inside = 1; next }
    inside' "$(dirname "$0")/../../README.md"
}
[ "$(readme_menu | wc -l)" = 25 ] || fail "the README's menu is not 25 rows: $(readme_menu)"
picture=$(readme_menu)
for _ in $(seq 1 50); do
  [ "$(pane)" = "$picture" ] && break
  sleep 0.1
done
[ "$(pane)" = "$picture" ] || fail "the README's menu differs from the screen: $(diff <(echo "$picture") <(pane))"

keys Right
wait_for "Fund names list"
expect_at 6 13 " Fund names list            "
keys Down F1
wait_for "This option allows an old date to be amended or"
expect_at 12 5 " Share prices for every fund along with the market index are to be"
keys Down  # leaves the help and moves the bar
wait_gone "This option allows an old date"
keys F1
wait_for "You can view the share price history for any fund you"
keys Escape
wait_gone "You can view the share price history"

# Quit from menu 2: Left to menu 1, then Left wraps to Quit.
keys Left
wait_for "Update share prices"
quit_from_first_menu
wait_gone "Fund Performance"
[ "$(row 1)" = "exit status 0" ] || fail "expected exit status 0 on a restored screen"
[ "$(pane_flag alternate_on)" = "0" ] || fail "the alternate screen is still on"
[ "$(pane_flag cursor_flag)" = "1" ] || fail "the cursor was not shown again"
echo "ok"
