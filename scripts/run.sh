#!/usr/bin/env bash
# Installs what is missing, builds the two programs it starts (not the tests), creates the
# default database when there is none, and starts reportpad. Without a display it says how to
# run it under a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" reportpad reportpad-db
build=${REPORTPAD_BUILD_DIR:-$root/build}

# The database engine's own tool registers the alias "报表" and creates its database with
# sample rows, unless the alias is already defined; it never overwrites a database.
"$build/data/reportpad-db" init

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run: no display found; start it under a virtual one with: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
echo "run: starting reportpad"
exec "$build/app/reportpad"
