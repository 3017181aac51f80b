#!/bin/sh
# Remakes the data files of the demo questionnaire from their UTF-8 sources:
#   source/normy.kam.txt  from source/polozky.kam.txt, by make-norms.awk;
#   data/NAME             from source/NAME.txt, by kvz-recode --to-kamenicky, for every source.
# Edit the sources (and make-norms.awk for the norms), never the data files.
#
# Usage: examples/demo/regenerate.sh [KVZ-RECODE]
# KVZ-RECODE defaults to the release build's tool. From the repository, the build target
#   cmake --build --preset release --target demo-data
# builds the tool and runs this script with it.
set -eu

demo=$(cd "$(dirname "$0")" && pwd)
recode=${1:-$demo/../../build/release/src/tools/kvz-recode/kvz-recode}
if [ ! -x "$recode" ]; then
  echo "regenerate.sh: $recode: no such program; build it first" >&2
  echo "  (cmake --preset release && cmake --build --preset release)" >&2
  exit 1
fi

awk -f "$demo/make-norms.awk" "$demo/source/polozky.kam.txt" >"$demo/source/normy.kam.txt.new"
mv "$demo/source/normy.kam.txt.new" "$demo/source/normy.kam.txt"

for source in "$demo"/source/*.txt; do
  "$recode" --to-kamenicky "$source" "$demo/data/$(basename "$source" .txt)"
done
