#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need.
# As root it runs apt-get; otherwise it prints the command to run.
#
# The one list of the project's packages: everything the build, the tests,
# the benchmarks, the fuzz targets, the docs and the packaging use. Each
# package that cmake/VerdlesDependencies.cmake names for a dependency of the
# build must be here (the test `dependencies` checks it), and
# scripts/fresh-machine.sh proves the list on a new Debian 12 root.
set -euo pipefail

PACKAGES=(
  build-essential libc6-dev cmake pkg-config git mawk dpkg
  libxml2-dev zlib1g-dev libboost-regex-dev libplist-dev libutf8proc-dev uuid-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  libcli11-dev libedit-dev
  valgrind gzip binutils doxygen dpkg-dev file abigail-tools lintian
  chromium tmux
  clang libclang-rt-14-dev clang-format clang-tidy
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
