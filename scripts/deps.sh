#!/usr/bin/env bash
# Installs the Debian packages the build needs, or says which are missing.
set -eu
pkgs=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev
      libgtest-dev unifont hershey-fonts-data)
# For make bench only (the kernel's latency test cyclictest beside the timer's figures,
# a display server for the idle measurement): installed when possible, never required.
bench_pkgs=(rt-tests xvfb)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${pkgs[@]}"; do
  installed "$p" || missing+=("$p")
done
bench_missing=()
for p in "${bench_pkgs[@]}"; do
  installed "$p" || bench_missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#bench_missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "missing packages; run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#bench_missing[@]} -gt 0 ]; then
  echo "installing for make bench: ${bench_missing[*]}"
  apt-get install -y -qq --no-install-recommends "${bench_missing[@]}" >/dev/null 2>&1 ||
    echo "could not install ${bench_missing[*]}: make bench runs without them"
fi
