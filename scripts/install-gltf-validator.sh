#!/usr/bin/env bash
# Installs the Khronos glTF validator (npm's gltf-validator) into .cache/gltf-validator, so the
# content tests can check every model the content tool writes. Idempotent and silent when it
# is there. Exits 3 when npm cannot reach its registry: the caller skips the check and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

version=2.0.0-dev.3.10
prefix=.cache/gltf-validator
marker=$prefix/node_modules/gltf-validator/package.json

if [ -f "$marker" ] && grep -q "\"version\": \"$version\"" "$marker"; then exit 0; fi

if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  export DEBIAN_FRONTEND=noninteractive
  if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends nodejs npm; } >/dev/null 2>&1; then
    echo "gltf-validator: npm is not installed and apt could not install it" >&2
    exit 3
  fi
fi

mkdir -p "$prefix"
if ! npm install --prefix "$prefix" --no-audit --no-fund --silent "gltf-validator@$version" >/dev/null 2>&1; then
  echo "gltf-validator: npm could not install it (no registry reachable?)" >&2
  exit 3
fi
