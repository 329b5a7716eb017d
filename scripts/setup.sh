#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (`--run`: the build of the programs
# alone); skips the package index update when everything is already there.
set -euo pipefail
# What building the programs needs: the compiler, and the libraries and headers the engine links
# or loads.
packages=(cmake ninja-build g++ zlib1g-dev libdeflate-dev libisal-dev libbz2-dev liblzma-dev
          libzstd-dev nettle-dev)
# `--run`: only that. Otherwise also what the tests, the fuzz targets and the format check need,
# and the peers the tests compare with.
if [[ ${1:-} != --run ]]; then
  packages+=(clang clang-format libclang-rt-dev libgtest-dev unzip libarchive-tools 7zip)
  # The Windows programs: cross-built with mingw-w64 and its zlib, tested under Wine.
  packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 python3 xvfb xdotool)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
