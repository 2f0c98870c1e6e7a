#!/usr/bin/env bash
# The Configure menu's settings as a user meets them: a new colour set, seen in the colours of
# the pane while the menu is drawn and again after a restart, on a 256-colour, an 8-colour and
# a monochrome terminal; then a name and an annual return for the market index, seen in the
# tables that torvex-data prints.
source "$(dirname "$0")/lib.sh" "$@"
command -v perl >/dev/null || { echo "perl is not installed"; exit 77; }

# Starts torvex like `start`, on a terminal of the given type.
start_on() {
  open_pane 80 25 \
    "cd '$DATA' && env TERM=$1 LANG=C.UTF-8 LC_ALL=C.UTF-8 '$TORVEX'; echo \"exit status \$?\"; sleep 600"
}
stop() { tmux -S "$SOCKET" kill-session -t e2e 2>/dev/null || true; }

# The colours of row R, columns C to C+N-1 of the pane, as the distinct words fg/bg (the SGR
# numbers: 30-37 and 40-47 for the eight colours, 39/49 the terminal's own), with +bold and
# +reverse where they are on. capture-pane writes a change of colours once, so the colours
# run on from cell to cell and from row to row.
colours_at() {
  tmux -S "$SOCKET" capture-pane -e -p -t e2e | perl -e '
    use strict; use warnings;
    binmode STDIN, ":encoding(UTF-8)";
    my ($want_row, $want_col, $len) = @ARGV;
    my ($fg, $bg, $bold, $rev) = ("39", "49", 0, 0);
    my $row = 0;
    while (my $line = <STDIN>) {
      chomp $line;
      $row++;
      my ($col, %seen, @words) = (0);
      pos($line) = 0;
      while (pos($line) < length $line) {
        if ($line =~ /\G\e\[([0-9;]*)m/gc) {
          my @p = split /;/, ($1 eq "" ? "0" : $1);
          while (@p) {
            my $n = shift @p;
            if ($n == 0) { ($fg, $bg, $bold, $rev) = ("39", "49", 0, 0) }
            elsif ($n == 1) { $bold = 1 } elsif ($n == 22) { $bold = 0 }
            elsif ($n == 7) { $rev = 1 } elsif ($n == 27) { $rev = 0 }
            elsif ($n == 38) { shift @p; $fg = "38;5;" . shift @p }
            elsif ($n == 48) { shift @p; $bg = "48;5;" . shift @p }
            elsif (($n >= 30 && $n <= 37) || ($n >= 90 && $n <= 97) || $n == 39) { $fg = $n }
            elsif (($n >= 40 && $n <= 47) || ($n >= 100 && $n <= 107) || $n == 49) { $bg = $n }
          }
          next;
        }
        next if $line =~ /\G\e[^a-zA-Z]*[a-zA-Z]/gc;
        $line =~ /\G./gcs;
        $col++;
        next unless $row == $want_row && $col >= $want_col && $col < $want_col + $len;
        my $w = "$fg/$bg" . ($bold ? "+bold" : "") . ($rev ? "+reverse" : "");
        push @words, $w unless $seen{$w}++;
      }
      if ($row == $want_row) { print join(" ", @words), "\n"; exit 0; }
    }' "$@"
}

# Waits until row R, columns C to C+N-1, are all in the colours given, for up to 10 seconds.
expect_colours() {
  local r=$1 c=$2 n=$3 want=$4 got
  for _ in $(seq 1 100); do
    got=$(colours_at "$r" "$c" "$n")
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "row $r columns $c-$((c + n - 1)): expected colours '$want', got '$got'"
}

# The menu screen with the Configure menu open, " Select new colors for the display " hi-lited.
# normal, hilite and help are the pane colours of the three roles.
expect_menu_colours() {
  local normal=$1 hilite=$2 help=$3
  expect_colours 1 26 31 "$normal"   # the heading
  expect_colours 4 18 17 "$normal"   # " View/Edit Files "
  expect_colours 4 59 11 "$hilite"   # " Configure ", the open menu
  expect_colours 6 41 35 "$normal"
  expect_colours 7 41 35 "$hilite"   # the bar
  expect_colours 24 1 11 "$help"     # " <F1>=Help "
}

# From the first menu to the Configure menu.
open_configure() {
  keys Left
  wait_for "Quit this program"
  keys Left
  wait_for "Select new colors for the display"
}
open_colour_item() {
  open_configure
  keys Down
}

quit_from_configure() {
  keys Right
  wait_for "Quit this program"
  keys Up Enter
  wait_for "exit status"
}

make_demo
# The demo set: White on Blue, Black on Cyan, Blue on White.
start_on xterm-256color
wait_for "Fund Performance - TORVEX, V1.1"
open_colour_item
expect_menu_colours "37/44" "30/46" "34/47"
keys Enter
wait_for "SELECT A NEW SET OF COLORS"
expect_colours 12 29 18 "30/46"  # the bar starts on " White on Blue    ", in the bar colours
expect_at 12 29 " White on Blue    "
# Green on Black for normal text (one up), White on Red for bars (five down from Black on
# Cyan), Cyan on Blue for help (two up from Blue on White, round the top of the list).
keys Up
wait_for "This is how normal text will appear in new colors."
expect_colours 11 29 18 "30/46"
expect_colours 21 15 50 "32/40"
keys Enter
wait_for "SECOND SELECTION"
keys Down Down Down Down Down
expect_colours 22 15 36 "37/41"
keys Enter
wait_for "THIRD SELECTION"
keys Up Up
expect_colours 23 15 50 "36/44"
expect_at 16 29 " Cyan on Blue     "
keys Enter
wait_for "Press <Esc> to discard the new and retain the old colors"
# The old colours above, the new ones below.
expect_colours 7 15 48 "37/44"
expect_colours 8 15 36 "30/46"
expect_colours 9 15 35 "34/47"
expect_colours 21 15 50 "32/40"
expect_colours 22 15 36 "37/41"
expect_colours 23 15 50 "36/44"
keys y Down Enter  # only Esc or Enter answer: a key taken as either would leave Enter to the menu
wait_for "Fund Performance - TORVEX, V1.1"
expect_at 7 41 " Select new colors for the display "
expect_menu_colours "32/40" "37/41" "36/44"
quit_from_configure
stop

# The next start takes the new set from tables.dta.
start_on xterm-256color
wait_for "Fund Performance - TORVEX, V1.1"
open_colour_item
expect_menu_colours "32/40" "37/41" "36/44"
# Esc at the last question keeps the colours.
keys Enter
wait_for "SELECT A NEW SET OF COLORS"
keys Down Enter Enter Enter
wait_for "Press <Esc> to discard the new and retain the old colors"
keys Escape
wait_for "Fund Performance - TORVEX, V1.1"
expect_menu_colours "32/40" "37/41" "36/44"
quit_from_configure
stop

# An 8-colour terminal shows the same colours.
start_on xterm
wait_for "Fund Performance - TORVEX, V1.1"
open_colour_item
expect_menu_colours "32/40" "37/41" "36/44"
keys Enter
wait_for "SELECT A NEW SET OF COLORS"
expect_colours 11 29 18 "37/41"
keys Escape
wait_for "Fund Performance - TORVEX, V1.1"
quit_from_configure
stop

# A monochrome terminal: the monochrome set, and the colour item only draws the menu again.
start_on xterm-mono
wait_for "Fund Performance - TORVEX, V1.1"
open_colour_item
expect_menu_colours "39/49" "39/49+reverse" "39/49+bold"
keys Enter Down
expect_colours 8 41 35 "39/49+reverse"  # the bar moved on in the menu
pane | grep -qF "SELECT A NEW SET OF COLORS" && fail "the colour screen started on a monochrome display"
expect_at 7 41 " Select new colors for the display "
quit_from_configure
stop

# The market index: a name and an annual return of 0.05 (the demo has 0.04).
before=$("$TORVEX_DATA" report --table 1 --date 11/30/26 "$DATA")
grep -qF "Demo Stock Index" <<<"$before" || fail "the demo report has no index row: $before"
start_on xterm-256color
wait_for "Fund Performance - TORVEX, V1.1"
open_configure
keys Up Enter
wait_for "Select a market index"
expect_at 3 12 "The previously entered market index is Demo Stock Index"
type_text "Wide Market Index"
keys Enter
wait_for "Fund Performance - TORVEX, V1.1"
keys Up Enter
wait_for "Select the fractional, long term return rate for Wide Market Index"
expect_at 3 8 "The fraction now in use for the annual return is  0.040000"
type_text ".05"
keys Enter
wait_for "(That is 5.0000 percent)"
expect_at 6 11 "The new fractional return entered is  0.050000"
expect_at 9 23 "Press any key to proceed..."
keys x
wait_for "Fund Performance - TORVEX, V1.1"
quit_from_configure
stop

after=$("$TORVEX_DATA" report --table 1 --date 11/30/26 "$DATA")
old_index=$(grep -F "Demo Stock Index" <<<"$before")
new_index=$(grep -F "Wide Market Index" <<<"$after") || fail "no row for the new name: $after"
[ "${old_index#*Demo Stock Index}" != "${new_index#*Wide Market Index}" ] ||
  fail "the index figures did not change: $new_index"
# The funds' rows are untouched: only the index row differs.
[ "$(grep -vF "Index" <<<"$before")" = "$(grep -vF "Index" <<<"$after")" ] ||
  fail "fund rows changed: $after"
echo "ok"
