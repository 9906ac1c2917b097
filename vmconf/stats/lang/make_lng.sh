#!/usr/bin/env bash
# Writes the statistics' language fragments (code page 437, CR LF) from the
# UTF-8 sources beside this script: vmconf/lang/{de,en}/35_stats.lng.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lang="$here/../../lang"
for l in de en; do
  iconv -f UTF-8 -t CP437 "$here/35_stats.$l.txt" | sed 's/$/\r/' > "$lang/$l/35_stats.lng"
done
