#!/usr/bin/env bash
# Redraw benchmark of the window layer: CPU per full-screen redraw after a
# key (every row of the screen changes), on the headless screen and through
# the ncurses backend, with the terminal bytes compared against cat of the
# same bytes in the same run. Usage: tools/bench_ui.sh <build-dir>
set -euo pipefail
build=${1:?Aufruf: tools/bench_ui.sh <build-dir>}
bin="$build/bin/ui_perftest"
if [ ! -x "$bin" ]; then
  cmake --build "$build" --target ui_perftest -j4 >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$work/terminal.out"
if [ -x /usr/bin/time ]; then
  result=$(/usr/bin/time -f %M -o "$work/rss" "$bin" "$out")
else
  result=$("$bin" "$out")
fi
echo "$result"
redraws=$(awk '/^redraws/ {print $2}' <<<"$result")
terminal_us=$(awk '/^terminal_us_per_redraw/ {print $2}' <<<"$result")
# cat of the very bytes the backend wrote, 20 times, timed together.
start=$(date +%s%N)
for _ in $(seq 20); do cat "$out" >/dev/null; done
end=$(date +%s%N)
cat_us=$(awk -v ns=$((end - start)) -v n="$redraws" 'BEGIN {printf "%.3f", ns / 1000 / 20 / n}')
echo "cat_us_per_redraw_bytes $cat_us"
awk -v a="$terminal_us" -v b="$cat_us" 'BEGIN {
  if (b > 0) printf "ratio_terminal_vs_cat %.1f\n", a / b;
  printf "verdict %s\n", (a < 1000 ? "unter 1 ms CPU je Neuzeichnen" : "ZU LANGSAM: ueber 1 ms je Neuzeichnen");
}'
if [ -s "$work/rss" ]; then echo "peak_rss_kb $(cat "$work/rss")"; fi
