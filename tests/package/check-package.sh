#!/usr/bin/env bash
# check-package.sh CPACK BUILD_DIR VERSION: see CMakeLists.txt. Says what it checks; every
# failed check is listed, and any makes the exit code 1.
set -euo pipefail

# Under Xvfb (see start_program): runs the Exec line with the unpacked programs first on PATH,
# waits for the main window to be mapped, then ends the program.
if [[ ${1:-} == --inside-display ]]; then
  unpacked=$2 home=$3 log=$4
  runtime=$(mktemp -d "${TMPDIR:-/tmp}/reportpad-runtime.XXXXXX")
  trap 'rm -rf "$runtime"' EXIT
  exec_line=$(sed -n 's/^Exec=//p' "$unpacked"/usr/share/applications/*.desktop)
  # Only what a desktop session would hand it; no variable of the test's own.
  # shellcheck disable=SC2086 # the Exec line is split into words as the desktop does
  env -i PATH="$unpacked/usr/bin:/usr/bin:/bin" HOME="$home" LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    XAUTHORITY="${XAUTHORITY:-}" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb $exec_line >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    if xwininfo -root -tree | grep -q '"Form1"'; then
      echo "window: Form1" >>"$log.result"
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" || true
  else
    wait "$pid" && rc=0 || rc=$?
    echo "ended by itself with exit code $rc" >>"$log.result"
  fi
  exit 0
fi

cpack=$1 build=$2 version=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/reportpad-package-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=()
fail() {
  failures+=("$1")
  echo "FAIL: $1" >&2
}

echo "-- making the package from $build ($SECONDS s)"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack failed" >&2; exit 1; }
arch=$(dpkg --print-architecture)
deb=$scratch/out/reportpad_${version}_${arch}.deb
[[ -f $deb ]] || { ls "$scratch/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }

echo "-- control fields ($SECONDS s)"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == reportpad ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', project() says $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer '$(field Maintainer)' has no address"
[[ -n $(field Section) && -n $(field Description) ]] || fail "Section or Description is empty"
depends=$(field Depends)
# The fonts are named by hand, the libraries only dpkg-shlibdeps can have found.
# libpq and qpdf are the modules' (found in them by dpkg-shlibdeps all the same).
for needed in fonts-noto-cjk fonts-liberation2 fonts-dejavu-core libqt6widgets6 libqt6printsupport6 libsqlite3-0 \
  libpq5 libqpdf29 libsecret-1-0; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done
# Qt's own dialogs in the user's language.
[[ ", $(field Recommends)," == *", qt6-translations-l10n,"* ]] || fail "Recommends lacks qt6-translations-l10n"

echo "-- file list ($SECONDS s)"
expected_files="-rwxr-xr-x ./usr/bin/reportpad
-rwxr-xr-x ./usr/bin/reportpad-db
-rw-r--r-- ./usr/lib/reportpad/reportpad-pdftext.so
-rw-r--r-- ./usr/lib/reportpad/reportpad-pg.so
-rw-r--r-- ./usr/share/applications/org.reportpad.reportpad.desktop
-rw-r--r-- ./usr/share/doc/reportpad/changelog.gz
-rw-r--r-- ./usr/share/doc/reportpad/copyright
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/org.reportpad.reportpad.svg
-rw-r--r-- ./usr/share/man/man1/reportpad-db.1.gz
-rw-r--r-- ./usr/share/man/man1/reportpad.1.gz
-rw-r--r-- ./usr/share/man/zh_CN/man1/reportpad-db.1.gz
-rw-r--r-- ./usr/share/man/zh_CN/man1/reportpad.1.gz
-rw-r--r-- ./usr/share/metainfo/org.reportpad.reportpad.metainfo.xml"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}' | LC_ALL=C sort -k2)
[[ $files == "$expected_files" ]] || fail "the package's files differ:
$(diff <(echo "$expected_files") <(echo "$files") || true)"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {bad = 1} END {exit bad}' || fail "files not owned by root"
dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {bad = 1} END {exit bad}' || fail "a folder is not 755"

unpacked=$scratch/root
dpkg-deb -x "$deb" "$unpacked"
for program in reportpad reportpad-db; do
  file "$unpacked/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
  shown=$("$unpacked/usr/bin/$program" --version) || fail "$program --version failed"
  [[ $shown == "$program $version" ]] || fail "$program --version says '$shown'"
  page=$(gzip -dc "$unpacked/usr/share/man/man1/$program.1.gz") || fail "$program.1.gz is not gzip"
  [[ $page == *".TH ${program^^} \"1\""*"$program $version"* ]] || fail "$program.1 has no .TH line with $version"
  [[ $page == *报表* ]] || fail "$program.1 lost the alias's Chinese name"
  for topic in postgresql pgpass keyring 'chmod 600' 'password'; do
    [[ $page == *"$topic"* ]] || fail "$program.1 says nothing of $topic"
  done
done
# The modules, loaded when first needed: each stripped, every symbol it needs found, its entry
# point there; the programs do not link what the modules hold.
for module in reportpad-pg:reportpad_postgresql_driver reportpad-pdftext:reportpad_pdf_with_drawn_text; do
  file=$unpacked/usr/lib/reportpad/${module%%:*}.so
  file "$file" | grep -q ', stripped' || fail "${module%%:*}.so is not stripped"
  unresolved=$(ldd -r "$file" 2>&1 | grep -i 'undefined symbol' || true)
  [[ -z $unresolved ]] || fail "${module%%:*}.so needs symbols no library has: $unresolved"
  nm -D --defined-only "$file" | grep -qw "${module#*:}" || fail "${module%%:*}.so has no entry point ${module#*:}"
done
for program in reportpad reportpad-db; do
  linked=$(readelf -d "$unpacked/usr/bin/$program" | grep -E 'NEEDED.*(libpq|libqpdf)' || true)
  [[ -z $linked ]] || fail "$program links what a module holds: $linked"
done
# The installed tool finds the driver's module where the package put it: over a server that is
# not there, the refusal is the server's (libpq's words), not a missing module's.
tool_home=$scratch/server-tool
mkdir -p "$tool_home/nowhere"
env -i HOME="$tool_home" "$unpacked/usr/bin/reportpad-db" set 报表 driver=postgresql host="$tool_home/nowhere" \
  >/dev/null 2>&1 || fail "reportpad-db set for a server alias failed"
refusal=$(env -i HOME="$tool_home" LANG=C.UTF-8 "$unpacked/usr/bin/reportpad-db" init 2>&1 >/dev/null || true)
[[ $refusal == *"Cannot reach the PostgreSQL server of alias '报表'"* ]] ||
  fail "reportpad-db init on a server alias did not reach the driver: $refusal"

# The Chinese pages are written by hand: each must carry the version and every key and command.
zh_topics_reportpad=(driver path host port dbname user sslmode service target_session_attrs schema pgpass 'chmod 600'
                     密钥环 'B list' 'BI "set ' 'B init' 'BI "password ' 'forget' 'BI "watch ')
zh_topics_reportpad_db=("${zh_topics_reportpad[@]}" '密钥环服务' 'B \-\-help' 'B \-\-version')
for program in reportpad reportpad-db; do
  page=$(gzip -dc "$unpacked/usr/share/man/zh_CN/man1/$program.1.gz") || fail "zh_CN/$program.1.gz is not gzip"
  [[ $page == *".TH ${program^^}"*" \"1\""*"reportpad $version"* ]] || fail "zh_CN/$program.1 has no .TH line with $version"
  topics=zh_topics_${program//-/_}[@]
  for topic in "${!topics}"; do
    [[ $page == *"$topic"* ]] || fail "zh_CN/$program.1 says nothing of $topic"
  done
  [[ $(LC_ALL=C.UTF-8 MANWIDTH=80 man -l <(echo "$page") 2>&1 >/dev/null) == "" ]] || fail "zh_CN/$program.1 has roff errors"
done

echo "-- menu entry and metadata ($SECONDS s)"
desktop=$unpacked/usr/share/applications/org.reportpad.reportpad.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/org.reportpad.reportpad.metainfo.xml" >"$scratch/as.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$scratch/as.log")"
for key in 'Name=' 'Name\[zh_CN\]=' 'Comment=' 'Exec=reportpad$' 'Icon=org.reportpad.reportpad$' 'Categories=Office;Database;$'; do
  grep -q "^$key" "$desktop" || fail "the menu entry has no line ^$key"
done

# Starts the unpacked program from the menu entry over `home` under its own Xvfb; leaves
# what it saw in $log.result and its output in $log.
start_program() {
  local home=$1 log=$2
  : >"$log.result"
  # Xvfb picks a free display itself and writes its number once it takes connections: no
  # guessing from lock files, which a server still shutting down from the last start can leave.
  local number="$scratch/display.$BASHPID.$SECONDS"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >"$log.xvfb" 2>&1 &
  local xvfb=$!
  for _ in $(seq 1 300); do
    [[ -s $number ]] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -s $number ]]; then
    DISPLAY=":$(head -n 1 "$number")" XAUTHORITY= "$0" --inside-display "$unpacked" "$home" "$log"
  else
    echo "Xvfb did not start: $(cat "$log.xvfb")" >>"$log.result"
  fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  if ! grep -q '^window: Form1' "$log.result"; then
    fail "no main window over $home: $(cat "$log.result") $(cat "$log")"
  fi
}

# Every file the program wrote under `home` must be in an XDG folder.
only_xdg_files() {
  local outside
  outside=$(cd "$1" && find . -type f ! -path './.config/*' ! -path './.local/share/*' ! -path './.cache/*')
  [[ -z $outside ]] || fail "written outside the XDG folders of $1: $outside"
}

echo "-- first start over an empty home ($SECONDS s)"
home=$scratch/first
mkdir "$home"
start_program "$home" "$scratch/first.log"
only_xdg_files "$home"
database=$home/.local/share/reportpad/报表.sqlite
if [[ -f $database ]]; then
  # What the first start made is what the engine's tool makes.
  tool_home=$scratch/tool
  mkdir "$tool_home"
  env -i HOME="$tool_home" "$unpacked/usr/bin/reportpad-db" init >/dev/null
  rows=$(sqlite3 "$database" 'SELECT count(*) FROM item')
  ((rows > 0)) || fail "the default database has no sample rows"
  [[ $(sqlite3 "$database" .dump) == "$(sqlite3 "$tool_home/.local/share/reportpad/报表.sqlite" .dump)" ]] ||
    fail "the first start's database differs from reportpad-db init's"
  grep -qxF "path=$database" "$home/.config/reportpad/databases.ini" ||
    fail "the alias does not name $database: $(cat "$home/.config/reportpad/databases.ini")"
else
  fail "the first start made no $database"
fi

echo "-- a start over a configuration that names the alias ($SECONDS s)"
home=$scratch/configured
mine=$scratch/mine.sqlite
mkdir -p "$home/.config/reportpad"
sqlite3 "$mine" <<'SQL'
CREATE TABLE item (ID INTEGER PRIMARY KEY AUTOINCREMENT, "项目" VARCHAR(50), com INTEGER,
  line INTEGER, "内容" VARCHAR(50), "是否打印" BOOLEAN NOT NULL);
INSERT INTO item ("项目", com, line, "内容", "是否打印") VALUES ('内容', 30, 1, '我的', 1);
SQL
printf '[报表]\ndriver=sqlite\npath=%s\n' "$mine" >"$home/.config/reportpad/databases.ini"
cp "$home/.config/reportpad/databases.ini" "$scratch/config.before"
before=$(sqlite3 "$mine" .dump)
start_program "$home" "$scratch/configured.log"
cmp -s "$scratch/config.before" "$home/.config/reportpad/databases.ini" || fail "the user's configuration changed"
[[ ! -e $home/.local/share/reportpad ]] || fail "a default database was made though the alias exists"
[[ $(sqlite3 "$mine" .dump) == "$before" ]] || fail "the user's database changed"
only_xdg_files "$home"

if ((${#failures[@]} > 0)); then
  echo "${#failures[@]} check(s) failed" >&2
  exit 1
fi
echo "-- all checks passed ($SECONDS s)"
