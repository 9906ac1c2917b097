#!/usr/bin/env bash
# Benchmark of kurbix: a 100 MB mail file copied into a new .MSG output,
# against cp of the same file in the same run (and cp + sync, since kurbix
# flushes its output before it claims the name); and the peak memory.
# Then one run into a directory that holds 3,000 outputs with lower-case
# names (krbx0000.msg ...), against cp of the same mail.
# Usage: tools/bench_kurbix.sh <build-dir>
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
kurbix=$build/bin/kurbix
[ -x "$kurbix" ] || { echo "kurbix fehlt: $kurbix" >&2; exit 1; }
work=$(mktemp -d "$build/bench-kurbix.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

printf 'EMP: /FIDO/TEST.GER\r\nABS: bench@box.example\r\nBET: Messung\r\nLEN: 104857600\r\n' > KOPF.TMP
# 100 MiB of text lines with CR LF.
yes $'Eine Zeile Text fuer die Messung, mit CR LF am Ende.\r' |
  head -c $((100 * 1024 * 1024)) > VMOUT.TMP || true
size=$(stat -c %s VMOUT.TMP)

now() { date +%s%N; }
best_cp=0 best_cps=0 best_kx=0
for round in 1 2 3; do
  rm -f copy.tmp KRBX*.MSG
  sync
  t0=$(now); cp VMOUT.TMP copy.tmp; t1=$(now)
  d=$((t1 - t0)); { ((best_cp == 0 || d < best_cp)) && best_cp=$d; } || true
  rm -f copy.tmp
  sync
  # kurbix flushes its output and the directory: cp + sync does the same work.
  t0=$(now); cp VMOUT.TMP copy.tmp; sync copy.tmp .; t1=$(now)
  d=$((t1 - t0)); { ((best_cps == 0 || d < best_cps)) && best_cps=$d; } || true
  t0=$(now); "$kurbix" -nl -ns -nw >/dev/null; t1=$(now)
  d=$((t1 - t0)); { ((best_kx == 0 || d < best_kx)) && best_kx=$d; } || true
done
out_size=$(stat -c %s KRBX0000.MSG)

rss="unbekannt (GNU time fehlt)"
if [ -x /usr/bin/time ]; then
  rm -f KRBX*.MSG
  rss="$(/usr/bin/time -f %M "$kurbix" -nl -ns -nw 2>&1 >/dev/null | tail -1) KB"
fi

echo "Eingabe:        $size Bytes, Ausgabe $out_size Bytes"
echo "cp:             $((best_cp / 1000000)) ms"
echo "cp + sync:      $((best_cps / 1000000)) ms"
echo "kurbix:         $((best_kx / 1000000)) ms (mit fsync von Datei und Verzeichnis)"
awk -v k="$best_kx" -v c="$best_cp" 'BEGIN { printf "Verhaeltnis:    %.2f x cp\n", k / c }'
awk -v k="$best_kx" -v c="$best_cps" 'BEGIN { printf "Verhaeltnis:    %.2f x cp + sync (Ziel: hoechstens 1.05)\n", k / c }'
echo "Spitzenspeicher: $rss (Ziel: unter 16 MB)"

# The free name among 3,000 lower-case ones: the directory is read once.
mkdir names
for ((i = 0; i < 3000; i++)); do printf -v n 'names/krbx%04d.msg' "$i"; : > "$n"; done
printf 'Inhalt\r\n' > VMOUT.TMP
best_ncp=0 best_nkx=0
for round in 1 2 3 4 5; do
  rm -f names/KRBX3000.MSG copy.tmp
  t0=$(now); cp VMOUT.TMP copy.tmp; t1=$(now)
  d=$((t1 - t0)); { ((best_ncp == 0 || d < best_ncp)) && best_ncp=$d; } || true
  t0=$(now); "$kurbix" -nl -ns -nw -onames >/dev/null; t1=$(now)
  d=$((t1 - t0)); { ((best_nkx == 0 || d < best_nkx)) && best_nkx=$d; } || true
done
[ -e names/KRBX3000.MSG ] || { echo "KRBX3000.MSG fehlt" >&2; exit 1; }
echo "3000 Namen:     kurbix $((best_nkx / 1000)) us, cp $((best_ncp / 1000)) us (Ziel: unter 100 ms)"
