#!/usr/bin/env bash
# The Debian package on this machine: scripts/package.sh builds it, lintian
# finds no error in it, dpkg -i installs it, the installed programs run
# (stripped, their symbols in the debug package), vmconf's unattended
# statistics take the installed language file, man and bash-completion find
# their files, and dpkg -r takes every file of it away again.
# Needs root (it installs into /usr); skips otherwise, and where the package
# is installed already (a user's installation is never touched).
# Usage: package_test.sh <build directory with the demo generators>
set -u
cd "$(dirname "$0")/.."
src=$(pwd)
build=$(cd "${1:-build}" && pwd)
package=vmconf-suite
if [ "$(id -u)" -ne 0 ]; then
  echo "Pakettest übersprungen: er installiert nach /usr und braucht root."
  exit 0
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  echo "Pakettest übersprungen: $package ist auf dieser Maschine schon installiert."
  exit 0
fi
fail=0
problem() { echo "FEHLER: $*" >&2; fail=1; }
work=$(mktemp -d)
installed=0
cleanup() {
  if [ $installed -eq 1 ]; then dpkg -r "$package-dbgsym" "$package" >/dev/null 2>&1; fi
  rm -rf "$work"
}
trap cleanup EXIT

debs=$(scripts/package.sh) || { echo "FEHLER: scripts/package.sh ist gescheitert" >&2; exit 1; }
deb=$(echo "$debs" | sed -n 1p)
dbgdeb=$(echo "$debs" | sed -n 2p)
[ -f "$deb" ] && [ -f "$dbgdeb" ] || { echo "FEHLER: keine Pakete in build/package/: $debs" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)

# lintian: no error; what it says besides is shown.
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" "$dbgdeb" >"$work/lintian" 2>&1 ||
    problem "lintian meldet Fehler: $(cat "$work/lintian")"
  grep -v '^N:' "$work/lintian" | grep -v 'root privileges' | sed 's/^/lintian: /'
else
  problem "lintian fehlt (scripts/install-deps.sh installiert es)"
fi

dpkg -i "$deb" "$dbgdeb" >"$work/dpkg" 2>&1 || { cat "$work/dpkg" >&2; exit 1; }
installed=1

for p in konvbuf kurbix vmconf; do
  out=$(cd / && LANG=C.UTF-8 "/usr/bin/$p" --version </dev/null 2>&1); rc=$?
  [ "$rc" -eq 0 ] && [ "$out" = "$p (VMConf-Suite) $version" ] || problem "/usr/bin/$p --version: $rc, $out"
  [ "$(command -v "$p")" = "/usr/bin/$p" ] || problem "$p ist nicht /usr/bin/$p: $(command -v "$p")"
  # Stripped, the symbols under the build id in the debug package.
  readelf -S "/usr/bin/$p" | grep -qE '\.symtab|\.debug_info' && problem "/usr/bin/$p ist nicht gestrippt"
  id=$(readelf -n "/usr/bin/$p" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
  debug=/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' || problem "keine Symbole für $p in $debug"
  page=$(LC_ALL=C man -w "$p" 2>&1)
  [ "$page" = "/usr/share/man/man1/$p.1.gz" ] || problem "man -w $p findet: $page"
  page=$(LC_ALL=C.UTF-8 man -L de -w "$p" 2>&1)
  [ "$page" = "/usr/share/man/de/man1/$p.1.gz" ] || problem "man -L de -w $p findet: $page"
done

# The unattended statistics on the demo base, $VM without a language file.
demo=$work/demo
"$src/tools/make_demo.sh" "$build" "$demo" >/dev/null 2>&1 || problem "tools/make_demo.sh ist gescheitert"
rm -f "$demo/vm/VMCONF.LNG"
printf 'BRETT=/Z-NETZ/ALT/TEST\r\nUSERSTATISTIK=JA\r\nANFANG=01.01.1990\r\nENDE=31.12.2030\r\nDATEINAME=%s\r\n' \
  "$demo/BERICHT.TXT" >"$demo/vm/STAT.OPT"
out=$(cd / && LANG=C.UTF-8 VM=$demo/vm XP=$demo/xp vmconf /STATS:STAT.OPT </dev/null 2>&1); rc=$?
[ "$rc" -eq 0 ] || problem "vmconf /STATS: endet mit $rc: $out"
head -n 1 "$demo/BERICHT.TXT" 2>/dev/null | grep -qF "$(printf 'Statistik f\201r Brett: /Z-NETZ/ALT/TEST')" ||
  problem "der Bericht hat keine deutschen Überschriften: $(head -n 1 "$demo/BERICHT.TXT" 2>&1)"

# bash-completion, switched on as a user's ~/.bashrc does it, loads the
# installed completion when vmconf is first completed.
printf '. /usr/share/bash-completion/bash_completion\n' >"$work/bashrc"
touch "$demo/vm/ZWEITE.VMC"
complete_words() {  # the words bash offers for the command line "$1"
  (cd "$demo" && VM=$demo/vm bash --rcfile "$work/bashrc" -ic '
    line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    __load_completion "${COMP_WORDS[0]}" || exit 3
    complete -p "${COMP_WORDS[0]}" >&2
    registered=$(complete -p "${COMP_WORDS[0]}")
    fn=${registered#*-F }; fn=${fn%% *}
    "$fn" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$1" 2>"$work/complete")
}
registered=$(complete_words "vmconf /S"; cat "$work/complete")
case $registered in *"complete -F "*" vmconf"*) ;; *) problem "bash kennt keine Vervollständigung für vmconf: $registered" ;; esac
[ "$(complete_words "vmconf /S")" = "/SHUFF /STAT /STATS: " ] || problem "vmconf /S: $(complete_words "vmconf /S")"
[ "$(complete_words "vmconf ")" = "DEMO.VMC ZWEITE.VMC " ] || problem "vmconf: $(complete_words "vmconf ")"
[ "$(complete_words "konvbuf -")" = "--help --version -3z -h -z3 " ] || problem "konvbuf -: $(complete_words "konvbuf -")"
case $(complete_words "kurbix -n") in "-nf -nh -nl -ns -nw ") ;; *) problem "kurbix -n: $(complete_words "kurbix -n")" ;; esac

# dpkg -r leaves no file of the package behind.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}')
dpkg -r "$package-dbgsym" "$package" >"$work/dpkg" 2>&1 || problem "dpkg -r ist gescheitert: $(cat "$work/dpkg")"
installed=0
for f in $files $(dpkg-deb -c "$dbgdeb" | awk '$1 !~ /^d/ {print substr($6, 2)}'); do
  [ -e "$f" ] || [ -L "$f" ] && problem "$f ist nach dpkg -r noch da"
done
for d in /usr/share/vmconf /usr/share/doc/$package /usr/share/doc/$package-dbgsym; do
  [ -e "$d" ] && problem "$d ist nach dpkg -r noch da"
done

[ $fail -eq 0 ] && echo "Paket $package $version: gebaut, geprüft, installiert, entfernt"
exit $fail
