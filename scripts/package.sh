#!/usr/bin/env bash
# Builds the Debian package reportpad_<version>_<arch>.deb from a Release build in build-package/
# (or $REPORTPAD_PACKAGE_BUILD_DIR), reused between runs, with Debian's hardening flags; the
# version is the one of project() in CMakeLists.txt. Then checks it: lintian must report no
# error, and the menu entry and the AppStream metadata must validate. Prints where the package is.
# Install it with: apt install ./build-package/reportpad_<version>_<arch>.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${REPORTPAD_PACKAGE_BUILD_DIR:-$root/build-package}
"$root/scripts/deps.sh" lintian

# The compiler and linker flags Debian builds its own packages with (fortify, stack protector,
# relro and bindnow); the package needs neither the tests nor the benchmarks.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
REPORTPAD_BUILD_DIR=$build "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=Release -DREPORTPAD_TESTS=OFF \
  -DREPORTPAD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"

echo "package: making the .deb"
rm -f "$build"/reportpad_*.deb
(cd "$build" && cpack -G DEB)
shopt -s nullglob
debs=("$build"/reportpad_*.deb)
if ((${#debs[@]} != 1)); then
  echo "package: expected one reportpad_*.deb in $build, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}

echo "package: checking $deb"
lintian --fail-on error --info "$deb"
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/reportpad-package.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml
echo "package: done: $deb"
