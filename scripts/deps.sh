#!/usr/bin/env bash
# Installs the Debian packages the build needs, or says which are missing.
set -eu
pkgs=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev
      libgtest-dev unifont hershey-fonts-data)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "missing packages; run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
