#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need; skips the package
# index update when everything is already there.
set -euo pipefail
packages=(cmake ninja-build g++ clang clang-format libclang-rt-dev zlib1g-dev libdeflate-dev libisal-dev libbz2-dev liblzma-dev libzstd-dev nettle-dev libgtest-dev
          unzip libarchive-tools 7zip)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
