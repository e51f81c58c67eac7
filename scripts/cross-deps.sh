#!/usr/bin/env bash
# What the arm64 cross build needs, on a Debian 12 machine: the cross compiler and qemu-user on the
# host (apt-get, like install-deps.sh; moc and uic are the host's Qt), and the arm64 libraries that
# the build links against, downloaded and unpacked into build/cross/sysroot. The arm64 packages
# are never installed, so no package of the host is removed or replaced.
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

# The arm64 packages: the C and C++ runtime (the emulated root under qemu), GMP for the
# exact-arithmetic reference, and Qt Widgets with its platform plugins and test library and the X
# binding for the desktop program, with everything they depend on. GoogleTest is built from the
# host's source package (/usr/src/googletest) by the cross build itself.
roots=(libc6 libgcc-s1 libstdc++6 libgmp-dev libqt6test6 qt6-base-dev qt6-qpa-plugins libxcb1-dev)
sysroot=build/cross/sysroot
stamp=$sysroot/.packages
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${roots[*]}" ]; then exit 0; fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
  "${sudo[@]}" apt-get update
elif ! apt-cache show libc6:arm64 >/dev/null 2>&1; then
  "${sudo[@]}" apt-get update
fi

# Every arm64 package the roots need, without recommendations, and the architecture-independent
# development packages among them (headers and pkg-config files); the other architecture-
# independent ones (fonts, configuration) are the host's.
mapfile -t arm64 < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${roots[@]/%/:arm64}" |
  grep -E '^[a-z0-9][^ ]*(:arm64|-dev)$' | sort -u)

debs=build/cross/debs
rm -rf "$debs" "$sysroot"
mkdir -p "$debs" "$sysroot"
(cd "$debs" && apt-get download -q "${arm64[@]}" >/dev/null)
for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
echo "${roots[*]}" >"$stamp"
echo "cross-deps: ${#arm64[@]} arm64 packages unpacked in $sysroot" >&2
