#!/usr/bin/env bash
# Builds the Debian package: a hardened release build without the tests,
# made reproducible (time stamps from the last commit, build paths mapped
# away), built twice in two directories and compared byte for byte, its
# programs checked for the hardening, and the package checked by lintian,
# which must report no error and no warning. lintian (and dpkg-dev) are
# installed when missing. The package is left in OUT_DIR.
# Usage: scripts/package.sh [OUT_DIR]     (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=${1:-build-package}
case $out in /*) ;; *) out=$top/$out ;; esac

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v lintian >/dev/null 2>&1 || need+=(lintian)
command -v dpkg-shlibdeps >/dev/null 2>&1 || need+=(dpkg-dev)
command -v readelf >/dev/null 2>&1 || need+=(binutils)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "package: needs ${need[*]} (apt-get install ${need[*]})" >&2
    exit 1
  fi
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

# Builds the package in $1 and prints the path of the .deb.
build_package() {
  local dir=$1
  rm -rf "$dir"
  cmake -S "$top" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DRONDAX_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$top=. -ffile-prefix-map=$dir=." >/dev/null
  cmake --build "$dir" -j "$(nproc)" >/dev/null
  (cd "$dir" && cpack -G DEB >/dev/null)
  ls "$dir"/*.deb
}

echo "== two builds of the package"
rm -rf "$out"
mkdir -p "$out"
first=$(build_package "$out/first")
second=$(build_package "$out/second")
if ! cmp "$first" "$second"; then
  echo "package: the two builds differ" >&2
  exit 1
fi
deb=$out/$(basename "$first")
cp "$first" "$deb"
echo "identical: $(sha256sum "$deb")"

echo "== hardening"
status=0
for program in src/rondax tools/mkpcfile/mkpcfile; do
  elf=$out/first/$program
  dynamic=$(readelf -d "$elf")
  segments=$(readelf -lW "$elf")
  symbols=$(readelf --dyn-syms -W "$elf")
  grep -q 'Flags:.*PIE' <<<"$dynamic" || { echo "$program: not PIE"; status=1; }
  grep -q 'BIND_NOW' <<<"$dynamic" || { echo "$program: no bind-now"; status=1; }
  grep -q GNU_RELRO <<<"$segments" || { echo "$program: no RELRO"; status=1; }
  grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$program: no stack protector"; status=1; }
  grep -qE '__[a-z]+printf_chk|__mem[a-z]+_chk|__str[a-z]+_chk|__read_chk' <<<"$symbols" ||
    { echo "$program: no fortified calls"; status=1; }
done
[ $status -eq 0 ] || exit 1
echo "PIE, bind-now, RELRO, stack protector, fortified calls"

echo "== lintian"
lintian --fail-on error,warning "$deb"
echo "lintian: no error, no warning"
rm -rf "$out/first" "$out/second"
echo "package: $deb"
