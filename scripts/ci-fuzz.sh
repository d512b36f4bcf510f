#!/usr/bin/env bash
# Builds every fuzz target and runs each briefly over its seed corpus, so that the targets
# keep building as the modules change and the inputs of past findings keep being replayed.
# The long runs are `./run fuzz SECONDS`.
set -euo pipefail
cd "$(dirname "$0")/.."
./run fuzz "${SCHOOL_CI_FUZZ_SECONDS:-15}"
