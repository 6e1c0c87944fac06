#!/usr/bin/env bash
# Configures and builds one configuration of Inkwave.
#   scripts/build.sh [release|debug|asan] [extra cmake arguments...]
# The build goes to build/<configuration>.
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-release}"; shift || true
jobs="${JOBS:-$(nproc)}"
# Cache hits across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The test programs' precompiled headers: ccache hashes the precompiled header
# itself, so the macros it defines and the compile time in it need no check.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
case "$config" in
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  debug)   args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  asan)    export CC=clang-14 CXX=clang++-14
           args=(-DCMAKE_BUILD_TYPE=Debug -DINKWAVE_SANITIZE=ON -DINKWAVE_FUZZ=ON -DINKWAVE_BENCH=OFF -DINKWAVE_WINDOWS=OFF) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
cmake -S . -B "build/$config" -G Ninja "${args[@]}" "$@" >/dev/null
cmake --build "build/$config" -j "$jobs"
