#!/usr/bin/env bash
# Builds every fuzz target and replays its seed corpus (the inputs of past findings among
# them) once, so the targets keep building as the modules change and old faults stay fixed.
# Only replays: a gate that explores at random could fail a run by chance. The long,
# exploring runs are `./run fuzz SECONDS`.
set -euo pipefail
cd "$(dirname "$0")/.."
./run build fuzz fuzz_targets >/dev/null
failed=()
for f in build-fuzz/bin/fuzz/*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  [ -d "fuzz/corpus/$name" ] || continue
  echo "== replay $name"
  "$f" -runs=0 "fuzz/corpus/$name" >/dev/null 2>"build-fuzz/replay-$name.log" || {
    cat "build-fuzz/replay-$name.log" >&2
    failed+=("$name")
  }
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz replays that failed: ${failed[*]}" >&2
  exit 1
fi
