#!/bin/sh
# Runs a test program with a keyring of its own, as a desktop has one: started under
# dbus-run-session, so on a private session bus that ends with the test, it starts GNOME
# Keyring's Secret Service there, unlocked, over keyring files in a temporary folder.
set -eu
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -m 700 "$folder/run"
export XDG_DATA_HOME="$folder/data" XDG_RUNTIME_DIR="$folder/run"
# The keyring's own password unlocks (and first makes) its login collection; an empty one
# would make the daemon ask on the screen.
printf 'the-test-keyring' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
