#!/usr/bin/env bash
# scripts/package.sh: builds the Debian package of the suite with dpkg-deb
# and leaves it in build/package/:
#   vmconf-suite_<version>_<arch>.deb         the programs (stripped), the
#                                             language files, the manuals,
#                                             the completion and the docs
#   vmconf-suite-dbgsym_<version>_<arch>.deb  the programs' symbols, under
#                                             /usr/lib/debug/.build-id/
# The programs are built in build-package/ with Debian's build flags
# (dpkg-buildflags, every hardening option: optimised, with symbols, stack
# protector, fortified functions, read-only relocations bound at start),
# only the three programs and the language files. Warnings are errors in
# the test builds (scripts/test.sh); here they are not, since the fortified
# C library also marks calls whose result the code leaves out on purpose.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
package=vmconf-suite
version=$(sed -n 's/^project(vmsuite VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' packaging/changelog)
if [ -z "$version" ] || [ "$version" != "$changelog_version" ]; then
  echo "FEHLER: Version $version in CMakeLists.txt, $changelog_version in packaging/changelog" >&2
  exit 1
fi
for tool in dpkg-deb dpkg-shlibdeps objcopy strip gzip; do
  command -v "$tool" >/dev/null || { echo "FEHLER: $tool fehlt (scripts/install-deps.sh)" >&2; exit 1; }
done
arch=$(dpkg --print-architecture)
jobs=${PACKAGE_JOBS:-$(nproc)}

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# The build type None adds no flags of its own to Debian's.
mkdir -p build-package
{
  CXXFLAGS="$CPPFLAGS $CXXFLAGS" cmake -S . -B build-package -DCMAKE_BUILD_TYPE=None -DVM_WERROR=OFF \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" &&
    cmake --build build-package -j"$jobs" --target vmconf konvbuf kurbix vmconf_lang
} >build-package/build.log 2>&1 || {
  tail -n 40 build-package/build.log
  echo "FEHLER: die Programme lassen sich nicht bauen (build-package/build.log)" >&2
  exit 1
}

out=build/package
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/$package
dbg=$work/$package-dbgsym
umask 022
DESTDIR=$root cmake --install build-package --prefix /usr >/dev/null

# The symbols go into the debug package under the programs' build ids;
# the programs themselves are stripped as dh_strip does it.
build_ids=()
for prog in "$root"/usr/bin/*; do
  id=$(readelf -n "$prog" | sed -n 's/^ *Build ID: *\([0-9a-f]*\)$/\1/p')
  [ -n "$id" ] || { echo "FEHLER: $prog hat keine Build-ID" >&2; exit 1; }
  build_ids+=("$id")
  debug=$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  mkdir -p "$(dirname "$debug")"
  objcopy --only-keep-debug --compress-debug-sections "$prog" "$debug"
  chmod 644 "$debug"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$prog"
  objcopy --add-gnu-debuglink="$debug" "$prog"
done

# Manuals compressed, as Debian keeps them.
find "$root/usr/share/man" -name '*.1' -exec gzip -9n {} +

doc=$root/usr/share/doc/$package
mkdir -p "$doc/examples"
cp README.md "$doc/README.md"
gzip -9n "$doc/README.md"
gzip -9n -c packaging/changelog >"$doc/changelog.gz"
cp packaging/copyright "$doc/copyright"
cp packaging/examples/* "$doc/examples/"
mkdir -p "$dbg/usr/share/doc"
ln -s "$package" "$dbg/usr/share/doc/$package-dbgsym"

# The libraries the programs need, as dpkg-shlibdeps finds them.
mkdir -p "$work/src/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$root"/usr/bin/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "FEHLER: dpkg-shlibdeps hat keine Abhängigkeiten gefunden" >&2; exit 1; }

installed_size() { du -sk --exclude=DEBIAN "$1" | cut -f1; }
mkdir -p "$root/DEBIAN" "$dbg/DEBIAN"
cat >"$root/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: VMConf-Suite Maintainers <maintainers@vmconf-suite.example>
Installed-Size: $(installed_size "$root")
Depends: $depends
Suggests: bash-completion
Section: mail
Priority: optional
Description: configuration, statistics and message tools for a mail filter
 Three programs for people who run the mail program CrossPoint beside the
 mail filter Velmoranthicus: vmconf, a German full-screen program for the
 filter's option and rule files, message statistics (also unattended from
 cron or a systemd timer with /STATS:) and the Shuffler for origin and
 tearline lines; konvbuf, a converter between Zerberus 3.8 and ZCONNECT
 mail buffers; kurbix, which turns a filter's temporary files into a
 message for CrossPoint.
EOF
cat >"$dbg/DEBIAN/control" <<EOF
Package: $package-dbgsym
Source: $package
Version: $version
Architecture: $arch
Maintainer: VMConf-Suite Maintainers <maintainers@vmconf-suite.example>
Installed-Size: $(installed_size "$dbg")
Depends: $package (= $version)
Section: debug
Priority: optional
Description: debug symbols for $package
Auto-Built-Package: debug-symbols
Build-Ids: ${build_ids[*]}
EOF
for tree in "$root" "$dbg"; do
  (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
    >"$tree/DEBIAN/md5sums"
  chmod 644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
done

rm -rf "$out"
mkdir -p "$out"
deb=$out/${package}_${version}_${arch}.deb
dbgdeb=$out/${package}-dbgsym_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
dpkg-deb --root-owner-group -Zxz --build "$dbg" "$dbgdeb" >/dev/null
echo "$src/$deb"
echo "$src/$dbgdeb"
