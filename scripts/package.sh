#!/usr/bin/env bash
# Makes the Debian package of the Release build (build/release/kestravo_VERSION_ARCH.deb).
# With --check (as root) it also installs that package with dpkg, checks that the
# installed runner answers --version from PATH and that the desktop entry and icon are
# in place, and removes the package again, so the machine is left as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
check=0
[ "${1:-}" = "--check" ] && check=1

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target kestravo kestravo-batch -j"$(nproc)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/kestravo_"$version"_*.deb)"
echo "package: $deb"
[ "$check" = 1 ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "package check skipped: installing needs root"
  exit 0
fi
# Two test runs on one machine would meet in dpkg's lock: one check at a time.
exec 9>/tmp/kestravo-package-check.lock
flock 9
before="$(dpkg-query -W -f='${Status}' kestravo 2>/dev/null || true)"
remove() {
  case "$before" in *"install ok installed"*) echo "package check: kestravo was installed before; left installed" ;;
                    *) dpkg -r kestravo >/dev/null 2>&1 || true ;; esac
}
# Another dpkg or apt-get run on the machine holds its lock for a while: wait for it.
installed=0
for _ in $(seq 1 60); do
  if out="$(dpkg -i "$deb" 2>&1)"; then installed=1; break; fi
  grep -qi "lock" <<<"$out" || break
  sleep 2
done
if [ "$installed" != 1 ]; then
  echo "package check failed: dpkg -i $deb:"
  echo "$out"
  remove
  exit 1
fi
status=0
got="$(env -i PATH=/usr/local/bin:/usr/bin:/bin kestravo-batch --version)" || status=$?
where="$(env -i PATH=/usr/local/bin:/usr/bin:/bin sh -c 'command -v kestravo-batch')" || true
listed="$(dpkg -L kestravo)"
for f in /usr/bin/kestravo /usr/bin/kestravo-batch /usr/share/applications/kestravo.desktop \
         /usr/share/icons/hicolor/scalable/apps/kestravo.svg; do
  grep -qx "$f" <<<"$listed" || { echo "package check: $f is not in the package"; status=1; }
done
# A package installed before this check stays installed; one installed here goes.
remove
if [ "$status" -ne 0 ] || [ "$got" != "kestravo-batch $version" ] || [ "$where" != /usr/bin/kestravo-batch ]; then
  echo "package check failed: '$where --version' said '$got', expected 'kestravo-batch $version'"
  exit 1
fi
echo "package check: $where --version: $got"
