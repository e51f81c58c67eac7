#!/usr/bin/env bash
# What the arm64 cross build needs, on a Debian 12 machine: the cross compiler and qemu-user on the
# host (apt-get, like install-deps.sh), and the arm64 libraries that the build links against,
# downloaded and unpacked into build/cross/sysroot. The arm64 packages are never installed, so no
# package of the host is removed or replaced.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

host=(g++-aarch64-linux-gnu qemu-user)
missing=()
for p in "${host[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "cross-deps: installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The arm64 libraries: GMP for the exact-arithmetic reference. GoogleTest is built from the
# host's source package (/usr/src/googletest) by the cross build itself.
arm64=(libgmp-dev libgmp10 libgmpxx4ldbl)
sysroot=build/cross/sysroot
stamp=$sysroot/.packages
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${arm64[*]}" ]; then exit 0; fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
  "${sudo[@]}" apt-get update
elif ! apt-cache show libgmp10:arm64 >/dev/null 2>&1; then
  "${sudo[@]}" apt-get update
fi

debs=build/cross/debs
rm -rf "$debs" "$sysroot"
mkdir -p "$debs" "$sysroot"
(cd "$debs" && apt-get download "${arm64[@]/%/:arm64}")
for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
echo "${arm64[*]}" >"$stamp"
echo "cross-deps: arm64 libraries in $sysroot" >&2
