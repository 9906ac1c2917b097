#!/usr/bin/env bash
# tools/make_demo.sh <build-dir> <demo-dir>: lays out the demo installation
# (a filter directory vm/, a CrossPoint directory xp/, and demo buffers) with
# every generator that the build has produced.
set -euo pipefail
bin=$(cd "$1" && pwd)/bin
mkdir -p "$2"
demo=$(cd "$2" && pwd)
for gen in demo_buffers demo_vm demo_base demo_box; do
  if [ -x "$bin/$gen" ]; then
    "$bin/$gen" "$demo"
  fi
done
if [ -f "$1/share/vmconf/VMCONF.LNG" ] && [ -d "$demo/vm" ]; then
  cp "$1/share/vmconf/VMCONF.LNG" "$demo/vm/VMCONF.LNG"
fi
