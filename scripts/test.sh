#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal
# build (build/) and under the address and undefined-behaviour sanitizers
# (build-asan/). Warnings are errors in both. As root it also builds the
# Debian package, installs it, checks it and removes it again
# (faults/package_test.sh; skipped without root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export LANG=C.UTF-8 LC_ALL=C.UTF-8
jobs=$(nproc)

scripts/build.sh build -DVM_WERROR=ON
(cd build && ctest -j"$jobs" --output-on-failure --timeout 900)
faults/package_test.sh build

scripts/build.sh build-asan -DVM_WERROR=ON -DVM_SANITIZE=ON
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest -j"$jobs" --output-on-failure --timeout 1800)
scripts/fuzz.sh 15  # each fuzz target briefly; the long run is scripts/fuzz.sh 600
echo "Alle Tests bestanden."
