#!/usr/bin/env bash
# vmconf/rules/lang/make_lng.sh: turns the UTF-8 sources of the filter
# windows' language texts (20_rules.<lang>.txt beside this script) into the
# fragments vmconf/lang/<lang>/20_rules.lng in code page 437 with CR LF, and
# checks that every text line fits the help window (76 columns) and every
# text its 18 lines. Run it after changing a source; commit both.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
status=0
for src in "$here"/20_rules.*.txt; do
  lang=$(basename "$src" .txt); lang=${lang#20_rules.}
  out="$root/vmconf/lang/$lang/20_rules.lng"
  tmp="$out.tmp"
  iconv -f UTF-8 -t CP437 "$src" | sed 's/\r$//; s/$/\r/' > "$tmp"
  if ! LC_ALL=C awk -v f="$src" '
      { sub(/\r$/, "") }
      /^@/ { key = $0; n = 0; next }
      /^;/ { next }
      key != "" {
        n++
        if (length($0) > 76) { printf "%s: %s: Zeile zu lang (%d)\n", f, key, length($0); bad = 1 }
        if (n == 19) { printf "%s: %s: mehr als 18 Zeilen\n", f, key; bad = 1 }
      }
      END { exit bad }' "$tmp"; then
    status=1
  fi
  mv "$tmp" "$out"
done
exit $status
