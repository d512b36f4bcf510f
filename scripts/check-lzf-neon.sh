#!/usr/bin/env bash
# The LZF kernels' NEON kind, built for AArch64 and checked under an emulator against the
# plain kind (the kernels' fuzz property over its seed corpus and generated inputs). Only
# exactness: an emulator says nothing about speed. Needs g++-aarch64-linux-gnu and qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian: g++-aarch64-linux-gnu, qemu-user)" >&2; exit 1; }
done
out=build-aarch64
mkdir -p "$out"
aarch64-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -static -I. \
  fuzz/lzf_kernels/CrossCheck.cpp fuzz/lzf_kernels/LzfKernelsFuzz.cpp \
  media/LzfKernels.cpp media/LZF_CompressTexture.cpp -o "$out/lzf_cross_check"
qemu-aarch64 "$out/lzf_cross_check" fuzz/corpus/lzf_kernels
