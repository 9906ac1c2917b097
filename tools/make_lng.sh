#!/usr/bin/env bash
# tools/make_lng.sh [--check] [source.txt ...]
#
# Turns the UTF-8 sources of the language texts into the fragments that the
# build joins into VMCONF.LNG: code page 437, every line ending in CR LF.
# A source vmconf/<group>/lang/<NN_name>.<lang>.txt becomes
# vmconf/lang/<lang>/<NN_name>.lng. Without arguments every source of every
# group is turned.
#
# Each fragment is checked as the help window shows it: no text line wider
# than 76 columns, no text longer than 18 lines (comment lines, beginning
# with ";", not counted). A source with a character that code page 437 does
# not have, or that fails a check, leaves its fragment as it was; the script
# then names the problem and ends with status 1.
# Run it after changing a source; commit source and fragment together.
#
# --check writes nothing: it only tells whether every fragment is exactly
# what its source gives (status 1 and the names of those that are not).
# Without source arguments, a fragment under vmconf/lang/ that has no source
# is named as well (status 1): every fragment is made from a source.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check=0
if [ "${1-}" = "--check" ]; then
  check=1
  shift
fi

all_sources=0
if [ $# -eq 0 ]; then
  all_sources=1
  shopt -s nullglob
  set -- "$root"/vmconf/*/lang/*.txt
  shopt -u nullglob
  if [ $# -eq 0 ]; then
    echo "make_lng.sh: keine Quellen unter $root/vmconf/*/lang/" >&2
    exit 1
  fi
fi

tmp=
trap 'if [ -n "$tmp" ]; then rm -f "$tmp"; fi' EXIT

status=0
for src in "$@"; do
  name=$(basename "$src" .txt)   # NN_name.<lang>
  lang=${name##*.}
  base=${name%.*}
  if [ "$lang" = "$name" ] || [ -z "$base" ]; then
    echo "$src: der Name muss <NN_name>.<Sprache>.txt lauten" >&2
    status=1
    continue
  fi
  out_dir="$root/vmconf/lang/$lang"
  if [ ! -d "$out_dir" ]; then
    echo "$src: Sprachordner $out_dir fehlt" >&2
    status=1
    continue
  fi
  out="$out_dir/$base.lng"
  tmp=$(mktemp "$out.XXXXXX")
  # A missing last line end is added, so the next fragment's first key still
  # starts a line of its own in the joined file.
  if ! iconv -f UTF-8 -t CP437 "$src" | sed -e 's/\r$//' -e '$a\' | sed 's/$/\r/' > "$tmp"; then
    echo "$src: kein gültiges UTF-8 oder ein Zeichen ohne Entsprechung in Codepage 437 (Stelle siehe oben); $out bleibt, wie es war" >&2
    status=1
    rm -f "$tmp"; tmp=
    continue
  fi
  if ! LC_ALL=C awk -v f="$src" '
      { sub(/\r$/, "") }
      /^@/ { key = $0; n = 0; next }
      /^;/ { next }
      key != "" {
        n++
        if (length($0) > 76) { printf "%s: %s: Zeile %d zu lang (%d Zeichen)\n", f, key, NR, length($0); bad = 1 }
        if (n == 19) { printf "%s: %s: mehr als 18 Zeilen\n", f, key; bad = 1 }
      }
      END { exit bad }' "$tmp" >&2; then
    echo "$src: $out bleibt, wie es war" >&2
    status=1
    rm -f "$tmp"; tmp=
    continue
  fi
  if [ $check -eq 1 ]; then
    if ! cmp -s "$tmp" "$out"; then
      echo "$out: passt nicht zu $src (tools/make_lng.sh ausführen)" >&2
      status=1
    fi
    rm -f "$tmp"; tmp=
    continue
  fi
  chmod 644 "$tmp"
  mv "$tmp" "$out"
  tmp=
done

if [ $all_sources -eq 1 ]; then
  for fragment in "$root"/vmconf/lang/*/*.lng; do
    [ -e "$fragment" ] || continue
    lang=$(basename "$(dirname "$fragment")")
    base=$(basename "$fragment" .lng)
    sources=("$root"/vmconf/*/lang/"$base.$lang.txt")
    if [ ! -e "${sources[0]}" ]; then
      echo "$fragment: keine Quelle vmconf/<Gruppe>/lang/$base.$lang.txt" >&2
      status=1
    fi
  done
fi
exit $status
