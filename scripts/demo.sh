#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo installation in
# build/demo/ and starts the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
tools/make_demo.sh build build/demo
VM=build/demo/vm XP=build/demo/xp exec build/bin/vmconf DEMO
