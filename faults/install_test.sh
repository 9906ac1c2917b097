#!/bin/sh
# Installs the build into a fresh directory and checks that the programs,
# the language files and the manuals arrive, that the installed programs
# start, and that every manual renders without a warning.
# Usage: install_test.sh <build directory> <source directory>
set -u
build=$1
src=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0
problem() { echo "FEHLER: $*" >&2; fail=1; }

command -v groff >/dev/null || problem "groff fehlt (scripts/install-deps.sh installiert es)"
cmake --install "$build" --prefix "$prefix" >/dev/null || problem "cmake --install ist gescheitert"

for f in bin/konvbuf bin/kurbix bin/vmconf; do
  [ -x "$prefix/$f" ] || problem "$f fehlt oder ist nicht ausführbar"
done
for f in share/vmconf/VMCONF.LNG share/vmconf/en/VMCONF.LNG; do
  [ -s "$prefix/$f" ] || problem "$f fehlt"
done
cmp -s "$prefix/share/vmconf/VMCONF.LNG" "$build/share/vmconf/VMCONF.LNG" ||
  problem "share/vmconf/VMCONF.LNG ist nicht die gebaute Datei"
for m in vmconf konvbuf kurbix; do
  page=$prefix/share/man/de/man1/$m.1
  [ -s "$page" ] || { problem "Handbuchseite $m.1 fehlt"; continue; }
  warnings=$(groff -man -ww -z -K utf8 "$src/man/$m.1" 2>&1)
  [ -z "$warnings" ] || problem "$m.1: $warnings"
  cmp -s "$page" "$src/man/$m.1" || problem "$m.1 ist nicht die Quelle"
done

# The installed programs run: usage texts and their exit codes.
LANG=C.UTF-8 "$prefix/bin/kurbix" >/dev/null 2>&1; rc=$?
[ "$rc" -eq 1 ] || problem "kurbix ohne Argumente endet mit $rc statt 1"
LANG=C.UTF-8 "$prefix/bin/konvbuf" >/dev/null 2>&1; rc=$?
[ "$rc" -eq 1 ] || problem "konvbuf ohne Argumente endet mit $rc statt 1"

# vmconf against a user's own $VM and $XP, as the README says: the language
# file copied from share/vmconf/ into $VM. The unattended statistics run
# needs no terminal; on an empty $XP it must end with 1 and say, in the
# words of the language file (which the built-in texts do not have), that
# CrossPoint's board file is missing.
work=$prefix/work
mkdir -p "$work/vm" "$work/xp/AUTOEXEC"
cp "$prefix/share/vmconf/VMCONF.LNG" "$work/vm/"
printf 'DATEINAME=%s\r\n' "$work/vm/BERICHT.TXT" > "$work/vm/STAT.OPT"
out=$(cd / && LANG=C.UTF-8 VM=$work/vm XP=$work/xp "$prefix/bin/vmconf" "/STATS:STAT.OPT" </dev/null 2>&1)
rc=$?
[ "$rc" -eq 1 ] || problem "vmconf /STATS: auf leerem \$XP endet mit $rc statt 1"
case $out in
  *"Umgebungsvariable XP"*) ;;
  *) problem "vmconf hat VMCONF.LNG aus \$VM nicht gelesen: $out" ;;
esac
[ -e "$work/vm/BERICHT.TXT" ] && problem "vmconf hat ohne Datenbank einen Bericht geschrieben"

[ $fail -eq 0 ] && echo "Installation und Handbuchseiten in Ordnung"
exit $fail
