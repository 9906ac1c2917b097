#!/bin/sh
# Installs the build into a fresh directory and checks that the programs,
# the language files, the manuals and the shell completion arrive, that the
# installed programs start, that every manual renders without a warning and
# that man finds it in any locale, and that vmconf takes the installed
# language file where $VM has none (and its own where it has one).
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
  warnings=$(groff -man -ww -z -K utf8 "$src/man/$m.1" 2>&1)
  [ -z "$warnings" ] || problem "$m.1: $warnings"
  for dir in share/man/de/man1 share/man/man1; do
    page=$prefix/$dir/$m.1
    [ -s "$page" ] || { problem "Handbuchseite $dir/$m.1 fehlt"; continue; }
    cmp -s "$page" "$src/man/$m.1" || problem "$dir/$m.1 ist nicht die Quelle"
  done
  # In a C locale man looks only in man1/.
  found=$(LC_ALL=C MANPATH= man -M "$prefix/share/man" -w "$m" 2>&1)
  [ "$found" = "$prefix/share/man/man1/$m.1" ] || problem "man -w $m findet: $found"
  completion=$prefix/share/bash-completion/completions/$m
  [ -s "$completion" ] || problem "Vervollständigung $completion fehlt"
  grep -q "^complete -F .* $m\$" "$completion" || problem "$completion vervollständigt $m nicht"
done

# --version and --help of the installed programs: the suite's version, on
# standard output, exit 0.
version=$(sed -n 's/^project(vmsuite VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
for p in konvbuf kurbix vmconf; do
  out=$(cd / && LANG=C.UTF-8 "$prefix/bin/$p" --version </dev/null 2>&1); rc=$?
  [ "$rc" -eq 0 ] && [ "$out" = "$p (VMConf-Suite) $version" ] ||
    problem "$p --version: $rc, $out"
  LANG=C.UTF-8 "$prefix/bin/$p" --help </dev/null >/dev/null 2>&1 || problem "$p --help endet nicht mit 0"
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

# The demo base and a $VM without a language file: the unattended
# statistics take the installed one, so the report has German headings.
# Then the English file in $VM wins over it.
demo=$prefix/demo
"$src/tools/make_demo.sh" "$build" "$demo" >/dev/null 2>&1 || problem "tools/make_demo.sh ist gescheitert"
rm -f "$demo/vm/VMCONF.LNG"
printf 'BRETT=/Z-NETZ/ALT/TEST\r\nUSERSTATISTIK=JA\r\nANFANG=01.01.1990\r\nENDE=31.12.2030\r\nDATEINAME=%s\r\n' \
  "$demo/BERICHT.TXT" > "$demo/vm/STAT.OPT"
out=$(cd / && LANG=C.UTF-8 VM=$demo/vm XP=$demo/xp "$prefix/bin/vmconf" /STATS:STAT.OPT </dev/null 2>&1); rc=$?
[ "$rc" -eq 0 ] || problem "vmconf /STATS: mit der installierten Sprachdatei endet mit $rc: $out"
heading=$(printf 'Statistik f\201r Brett: /Z-NETZ/ALT/TEST')
head -n 1 "$demo/BERICHT.TXT" 2>/dev/null | grep -qF "$heading" ||
  problem "der Bericht hat keine deutschen Überschriften: $(head -n 1 "$demo/BERICHT.TXT" 2>&1)"
grep -q "Geschriebene Nachrichten" "$demo/BERICHT.TXT" 2>/dev/null || problem "der Bericht hat keine Rangliste"
[ -e "$demo/vm/VMCONF.LNG" ] && problem "vmconf hat eine Sprachdatei nach \$VM gelegt"
# The installed language file is one of the run's inputs: a report under
# its name is refused, the file stays.
sed 's|^DATEINAME=.*|DATEINAME='"$prefix"'/share/vmconf/VMCONF.LNG\r|' "$demo/vm/STAT.OPT" > "$demo/vm/SELBST.OPT"
out=$(cd / && LANG=C.UTF-8 VM=$demo/vm XP=$demo/xp "$prefix/bin/vmconf" /STATS:SELBST.OPT </dev/null 2>&1); rc=$?
[ "$rc" -eq 1 ] || problem "ein Bericht über die installierte Sprachdatei endet mit $rc: $out"
case $out in *"ist zugleich"*) ;; *) problem "keine Meldung für den Bericht über die Sprachdatei: $out" ;; esac
cmp -s "$prefix/share/vmconf/VMCONF.LNG" "$build/share/vmconf/VMCONF.LNG" ||
  problem "der Bericht hat die installierte Sprachdatei überschrieben"
cp "$prefix/share/vmconf/en/VMCONF.LNG" "$demo/vm/"
(cd / && LANG=C.UTF-8 VM=$demo/vm XP=$demo/xp "$prefix/bin/vmconf" /STATS:STAT.OPT </dev/null >/dev/null 2>&1) ||
  problem "vmconf /STATS: mit der englischen Sprachdatei in \$VM ist gescheitert"
head -n 1 "$demo/BERICHT.TXT" | grep -q "^Statistics of board: /Z-NETZ/ALT/TEST" ||
  problem "die Sprachdatei in \$VM geht nicht vor: $(head -n 1 "$demo/BERICHT.TXT")"

[ $fail -eq 0 ] && echo "Installation und Handbuchseiten in Ordnung"
exit $fail
