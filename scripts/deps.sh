#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing reportpad need, and only
# the ones that are missing. Run by the other scripts; safe to run on its own. Packages named
# as arguments are installed too (scripts/package.sh adds what only it needs).
set -euo pipefail

REPORTPAD_PACKAGES=(
  cmake g++ make pkg-config
  ninja-build lld         # the build's generator and linker: each keeps two cores busier than make and GNU ld
  qt6-base-dev            # Widgets, PrintSupport, Test, and the offscreen platform plugin
  qt6-tools-dev qt6-l10n-tools  # lupdate and lrelease, and CMake's LinguistTools for them
  qt6-translations-l10n   # Qt's own dialogs and buttons in the user's language
  libsqlite3-dev
  libpq-dev               # the PostgreSQL client library, for aliases that name a server
  libsecret-1-dev         # the desktop's keyring (Secret Service) for the passwords of server aliases
  dbus gnome-keyring      # the tests' keyring: a private session bus (dbus-run-session) with a Secret Service on it
  libsecret-tools         # secret-tool, the tests' second client of that keyring
  postgresql              # initdb and pg_ctl: the tests start a server of their own
  sqlite3                 # the shell, which makes test databases as users make theirs (also the package's test)
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  fonts-noto-cjk          # the captions and layout names are Chinese
  fonts-liberation2       # metric-compatible stand-in for the report's Arial
  fonts-dejavu-core       # the Latin face the windows name whatever the locale
  xvfb xauth              # a display for screenshots and for running without a desktop
  poppler-utils           # pdftoppm, pdftotext and pdffonts, to look at saved reports
  libqpdf-dev             # rewrites the text layer of saved PDFs to the characters drawn
  clang libclang-rt-dev   # libFuzzer and the sanitizers' runtimes for the fuzz targets
  help2man                # the manual pages, from the programs' --help
  dpkg-dev file           # the package: dpkg-shlibdeps works out its libraries, file finds the binaries
  desktop-file-utils appstream  # the package's test validates its menu entry and metadata
  x11-utils               # xwininfo: the package's test sees the main window appear under Xvfb
)
REPORTPAD_PACKAGES+=("$@")

missing=()
for p in "${REPORTPAD_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "deps: all ${#REPORTPAD_PACKAGES[@]} required Debian packages are installed."
else
  echo "deps: installing missing Debian packages: ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then
    sudo_cmd=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
    echo "deps: not running as root; using sudo for apt-get."
  else
    echo "deps: cannot install (${missing[*]}): not root and sudo is not available." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  echo "deps: done."
fi
