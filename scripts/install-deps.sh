#!/usr/bin/env bash
# Installs, with apt, the Debian packages the build needs and that are not there yet.
# Idempotent and silent when everything is installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev libcurl4-openssl-dev nlohmann-json3-dev libpugixml-dev
  libssl-dev libpcre2-dev libicu-dev libpng-dev libjpeg62-turbo-dev
  libcpp-httplib-dev libsqlite3-dev libsodium-dev libpq-dev libhiredis-dev postgresql redis-server
  liblzf-dev libcli11-dev libimgui-dev libmicrohttpd-dev libenet-dev
  libbox2d-dev libsndfile1-dev libvorbis-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libsdl2-dev
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  libharfbuzz-dev libfreetype-dev libfontconfig-dev fonts-sil-andika fonts-dejavu-core
  hershey-fonts-data
  libbullet-dev librecast-dev libtinygltf-dev xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
