#!/usr/bin/env bash
# The Windows installer's round trip under Wine, as a user would go through it,
# in a Wine prefix of its own on a virtual screen:
#   1. an earlier version (a small one made here) is installed, and the user
#      keeps a file of their own in its folder;
#   2. the installer is run silently over it: the earlier version's files are
#      gone, the package's files are there byte for byte, with the Start-menu
#      shortcut and the entry in the user's installed programs;
#   3. VELMOR, started from that shortcut, converts a small card through its
#      window with the installed ffmpeg.exe;
#   4. setup, and the uninstaller, while VELMOR still runs, say that it runs
#      (exit code 3; setup's box, with Cancel) and change nothing;
#   5. once VELMOR is closed, the entry's quiet uninstall command removes every
#      installed file, the shortcut and the entry, and keeps the run log and
#      the user's own file.
# Usage: tools/windows/installer-test.sh velmor-2.1.0-setup.exe [velmor-2.1.0-win64.zip]
# (the zip, whose contents the installer must install, defaults to the one beside it)
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/desktop.sh"

setup="$(realpath "$1")"
version="$(sed -nE 's/^velmor-(.+)-setup\.exe$/\1/p' <<< "${setup##*/}")"
zip_file="$(realpath "${2:-$(dirname "$setup")/velmor-$version-win64.zip}")"
[ -f "$setup" ] && [ -n "$version" ] || { echo "usage: $0 velmor-VERSION-setup.exe [zip]" >&2; exit 2; }
[ -f "$zip_file" ] || { echo "$zip_file not found: the installer is checked against the package's zip" >&2; exit 2; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMOR'
verdict_wait_seconds=300

work="$(mktemp -d -t velmor-installer-test.XXXXXX)"
cleanup() {
    wineserver -k 2> /dev/null || true
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
ok() {
    echo "ok: $*"
}

# The installed programs entry's value NAME, or nothing when there is none.
entry_value() {
    wine reg query "$uninstall_key" /v "$1" 2> /dev/null | tr -d '\r' \
        | sed -nE "s/^ +$1 +REG_[A-Z_]+ +(.*)$/\1/p"
}
entry_exists() {
    wine reg query "$uninstall_key" > /dev/null 2>&1
}
# A folder of the Wine user's, by its Windows variable, as a Linux path.
user_folder() {
    realpath -m "$(winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')")"
}
# Every file below a folder, relative to it.
files_in() {
    (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}
# Runs a command line as Windows would (a quoted program, then its arguments),
# and waits until every program it started has ended: an uninstaller runs on
# from a copy of itself.
run_command_line() {
    local program arguments
    program="$(sed -nE 's/^"([^"]+)".*/\1/p' <<< "$1")"
    arguments="$(sed -nE 's/^"[^"]+" *//p' <<< "$1")"
    # shellcheck disable=SC2086 # the arguments are words
    wine "$program" $arguments
    timeout 120 wineserver -w
}

echo "--- a Wine prefix of its own on a virtual screen"
unzip -q "$zip_file" -d "$work/package"
package="$(find "$work/package" -mindepth 1 -maxdepth 1 -type d)"
[ -f "$package/velmor.exe" ] || fail "$zip_file holds no velmor.exe in its folder"
start_virtual_screen "$work"
# No Linux menu entries for the shortcut, no downloads of Wine's own add-ons.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wineboot -i > /dev/null 2>&1
use_readable_dialog_font
install_dir="$(user_folder LOCALAPPDATA)/Programs/VELMOR"
start_menu="$(user_folder APPDATA)/Microsoft/Windows/Start Menu/Programs"
shortcut="$start_menu/VELMOR.lnk"
run_logs="$(user_folder LOCALAPPDATA)/velmor/logs"
echo "install folder: $install_dir"

echo "--- an earlier version, and a file of the user's in its folder"
earlier="$work/earlier"
mkdir -p "$earlier/platforms" "$earlier/licenses"
echo "earlier velmor.exe" > "$earlier/velmor.exe"
echo "only in the earlier version" > "$earlier/velmor-old.dll"
echo "only in the earlier version" > "$earlier/platforms/qold.dll"
echo "earlier notices" > "$earlier/licenses/README.txt"
earlier_setup="$("$velmor_root/tools/windows/make-installer.sh" "$earlier" 2.0.0 "$work" 2> "$work/makensis.log")" \
    || { cat "$work/makensis.log" >&2; fail "the earlier version's installer could not be made"; }
wine "$earlier_setup" /S || fail "the earlier version's silent install exited with $?"
[ "$(entry_value DisplayVersion)" = 2.0.0 ] || fail "the earlier version left no entry of version 2.0.0"
[ -f "$install_dir/platforms/qold.dll" ] || fail "the earlier version's files are not in $install_dir"
echo "the user's own notes" > "$install_dir/notes.txt"
ok "2.0.0 installed, with notes.txt of the user's beside it"

echo "--- silent install of $(basename "$setup") over it"
wine "$setup" /S || fail "the silent install exited with $?"
expected="$( (files_in "$package"; echo notes.txt; echo uninstall.exe) | LC_ALL=C sort)"
actual="$(files_in "$install_dir")"
if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the install folder holds other files than the package, the user's file and the uninstaller"
fi
while IFS= read -r file; do
    cmp -s "$package/$file" "$install_dir/$file" || fail "the installed $file differs from the package's"
done < <(files_in "$package")
[ -f "$install_dir/ffmpeg.exe" ] && [ -f "$install_dir/velmor.exe" ] || fail "velmor.exe and ffmpeg.exe are not side by side"
ok "the install folder holds the package's $(files_in "$package" | wc -l) files byte for byte, ffmpeg.exe beside velmor.exe; the earlier version's own files are gone; notes.txt kept"
[ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
# A shortcut holds its target (and here its icon's file) as Windows paths.
grep -aq 'Programs\\VELMOR\\velmor.exe' "$shortcut" || fail "the shortcut does not point at the installed velmor.exe"
ok "Start-menu shortcut: $shortcut"

windows_install_dir="$(entry_value InstallLocation)"
size_kib="$(cd "$package" && find . -type f -printf '%s\n' | awk '{ total += $1 } END { printf "%d", (total + 1023) / 1024 }')"
check_entry() {
    local name="$1" expected="$2" value
    value="$(entry_value "$name")"
    [ "$value" = "$expected" ] || fail "the entry's $name is '$value', expected '$expected'"
    ok "entry $name = $value"
}
[ "$(realpath -m "$(winepath -u "$windows_install_dir")")" = "$install_dir" ] \
    || fail "the entry's InstallLocation '$windows_install_dir' is not the install folder"
check_entry DisplayName VELMOR
check_entry DisplayVersion "$version"
check_entry Publisher "$(sed -nE 's/^set\(CPACK_PACKAGE_VENDOR "([^"]+)"\)/\1/p' "$velmor_root/cmake/Packaging.cmake")"
check_entry DisplayIcon "$windows_install_dir\\velmor.exe,0"
check_entry EstimatedSize "$(printf '0x%x' "$size_kib")"
check_entry UninstallString "\"$windows_install_dir\\uninstall.exe\""
check_entry QuietUninstallString "\"$windows_install_dir\\uninstall.exe\" /S"
check_entry NoModify 0x1
check_entry NoRepair 0x1

echo "--- VELMOR from its shortcut converts a small card through its window"
card="$work/card"
"$velmor_root/tools/make-small-card.sh" "$card"
wine start "$(winepath -w "$shortcut")" > "$work/velmor.log" 2>&1 \
    || { cat "$work/velmor.log" >&2; fail "the shortcut did not start"; }
window="$(window_named "^VELMOR $version" 60)"
[ -n "$window" ] || { cat "$work/velmor.log" >&2; fail "the window did not come up"; }
sleep 3
convert_card_in_window "$window" "$card" || fail "the card could not be chosen in the window"
log=""
for _ in $(seq "$verdict_wait_seconds"); do
    log="$(grep -l '^Verdict: ' "$run_logs"/*.log 2> /dev/null | head -n1 || true)"
    [ -n "$log" ] && break
    sleep 1
done
[ -n "$log" ] || fail "no run log with a verdict in $run_logs after ${verdict_wait_seconds}s"
tr -d '\r' < "$log" | sed 's/^/    /'
tr -d '\r' < "$log" | grep -qx 'Verdict: Successful!' || fail "the run was not successful"
tr -d '\r' < "$log" | grep -qiF "Tool: $windows_install_dir\\ffmpeg.exe" \
    || fail "the run did not use the installed ffmpeg.exe"
for output in cam0_12.mp4 cam1_7.mp4 audio1.wav; do
    [ -s "$card/$output" ] || fail "the card has no $output"
done
ok "the run log $(basename "$log") ends 'Verdict: Successful!', with the installed ffmpeg.exe; the card has cam0_12.mp4, cam1_7.mp4 and audio1.wav"
cp "$log" "$work/run-log-before"

echo "--- velmor-cli.exe in the install folder converts a card from a console"
[ -f "$package/velmor-cli.exe" ] || fail "$zip_file holds no velmor-cli.exe"
cli_card="$work/cli card"
"$velmor_root/tools/make-small-card.sh" "$cli_card"
status=0
wine "$windows_install_dir\\velmor-cli.exe" --fully-automatic "$(winepath -w "$cli_card")" > "$work/cli.out" 2> "$work/cli.err" \
    || status=$?
[ "$status" -eq 0 ] || { cat "$work/cli.out" "$work/cli.err" >&2; fail "velmor-cli.exe exited with $status"; }
[ "$(tr -d '\r' < "$work/cli.out" | tail -n 1)" = "Successful!" ] \
    || { cat "$work/cli.out" >&2; fail "velmor-cli.exe did not end with its verdict"; }
for output in cam0_12.mp4 cam1_7.mp4 audio1.wav; do
    [ -s "$cli_card/$output" ] || fail "velmor-cli.exe left no $output"
done
ok "velmor-cli.exe exits with 0, its last line 'Successful!', and the card has cam0_12.mp4, cam1_7.mp4 and audio1.wav"

echo "--- Ctrl+C in velmor-cli.exe's console stops it as a close of the window does"
# Enough recordings that the run is still converting when Ctrl+C comes; tmux is
# the terminal, as a user's console is.
stop_card="$work/stop card"
mkdir -p "$stop_card"
for number in $(seq 1 40); do
    cp "$cli_card/cam1_7.ts" "$stop_card/cam1_$number.ts"
done
sources="$(cd "$stop_card" && md5sum -- *.ts)"
cat > "$work/cli-in-console.sh" <<SCRIPT
#!/usr/bin/env bash
wine "$windows_install_dir\\velmor-cli.exe" "$(winepath -w "$stop_card")" > "$work/stop.out" 2> "$work/stop.err"
echo \$? > "$work/stop.status"
SCRIPT
chmod +x "$work/cli-in-console.sh"
tmux -L velmor-installer-test new-session -d -s cli "$work/cli-in-console.sh"
for _ in $(seq 600); do
    grep -q '^Converting cam1_2\.ts' "$work/stop.out" 2> /dev/null && break
    sleep 0.1
done
tmux -L velmor-installer-test send-keys -t cli C-c
for _ in $(seq 600); do
    [ -s "$work/stop.status" ] && break
    sleep 0.1
done
tmux -L velmor-installer-test kill-server 2> /dev/null || true
[ "$(cat "$work/stop.status" 2> /dev/null)" = 130 ] \
    || { cat "$work/stop.out" "$work/stop.err" >&2; fail "velmor-cli.exe, stopped by Ctrl+C, exited with '$(cat "$work/stop.status" 2> /dev/null)', not 130"; }
tr -d '\r' < "$work/stop.err" | grep -q '^velmor-cli: stopped' || fail "velmor-cli.exe did not say that it stopped"
! ls "$stop_card" | grep -q '\.partial$' || fail "velmor-cli.exe left a half-made file: $(ls "$stop_card" | grep '\.partial$')"
[ "$(cd "$stop_card" && md5sum -- *.ts)" = "$sources" ] || fail "a source changed when velmor-cli.exe was stopped"
made=$(find "$stop_card" -name '*.mp4' | wc -l)
[ "$made" -lt 40 ] || fail "every recording was converted before Ctrl+C came; the stop was not tested"
ok "stopped by Ctrl+C, velmor-cli.exe exits with 130, leaves no half-made file and every source as it was, and keeps the $made MP4s it finished"

# What setup and the uninstaller exit with when VELMOR runs (installer.nsi).
velmor_running_exit=3
installed_as_before() {
    entry_exists || fail "the entry was removed while VELMOR was running ($1)"
    [ "$(entry_value DisplayVersion)" = "$version" ] || fail "the entry was changed while VELMOR was running ($1)"
    [ "$(files_in "$install_dir")" = "$expected" ] || fail "files were removed while VELMOR was running ($1)"
    while IFS= read -r file; do
        cmp -s "$package/$file" "$install_dir/$file" || fail "$file was changed while VELMOR was running ($1)"
    done < <(files_in "$package")
    [ -f "$shortcut" ] || fail "the shortcut was removed while VELMOR was running ($1)"
}

echo "--- setup while VELMOR runs says so and changes nothing"
status=0
wine "$setup" /S || status=$?
[ "$status" -eq "$velmor_running_exit" ] \
    || fail "silent setup exited with $status while VELMOR was running, not $velmor_running_exit (VELMOR is running)"
installed_as_before "silent setup"
ok "silent setup exits with $status (VELMOR is running) and every file, the shortcut and the entry are as they were"
# Shown, it asks before its first page; Cancel (Escape) ends it.
wine "$setup" > /dev/null 2>&1 &
setup_pid=$!
box="$(window_named "^VELMOR $version Setup\$" 60)"
[ -n "$box" ] || fail "setup showed no window while VELMOR was running"
eval "$(xdotool getwindowgeometry --shell "$box")"
# A box with a line of text and two buttons, not the welcome page (about 500x390).
[ "$HEIGHT" -lt 250 ] || fail "setup showed a window of ${WIDTH}x${HEIGHT}, not its box saying VELMOR is running"
# Without a window manager no window has the keyboard until it is given it.
xdotool windowfocus --sync "$box"
xdotool key Escape
status=0
wait "$setup_pid" || status=$?
[ "$status" -eq "$velmor_running_exit" ] || fail "setup, cancelled at its box, exited with $status"
installed_as_before "setup cancelled"
ok "shown, setup asks first in a box of ${WIDTH}x${HEIGHT}; cancelled, it exits with $status and changes nothing"

echo "--- uninstalling while VELMOR runs removes nothing"
# Run in place (_?=), so that its exit status is the uninstaller's own.
status=0
wine "$windows_install_dir\\uninstall.exe" /S "_?=$windows_install_dir" || status=$?
[ "$status" -eq "$velmor_running_exit" ] \
    || fail "the uninstaller exited with $status while VELMOR was running, not $velmor_running_exit (VELMOR is running)"
installed_as_before "uninstaller"
ok "the uninstaller exits with $status (VELMOR is running) and every file, the shortcut and the entry are still there"

# The window closes without asking once its run is over (taskkill without /f
# asks it to, as its close button does); its program ends with it.
wine taskkill /im velmor.exe > /dev/null 2>&1 || fail "VELMOR's window could not be asked to close"
timeout 60 wineserver -w || fail "VELMOR did not end when its window was closed"

echo "--- silent uninstall by the entry's quiet command"
run_command_line "$(entry_value QuietUninstallString)" || fail "the silent uninstall failed"
! entry_exists || fail "the entry is still in the installed programs"
ok "the entry is gone"
[ ! -e "$shortcut" ] || fail "the Start-menu shortcut is still there"
ok "the Start-menu shortcut is gone"
left="$(cd "$install_dir" && find . -mindepth 1 -printf '%P\n')"
[ "$left" = notes.txt ] || fail "the install folder holds more than the user's notes.txt: ${left//$'\n'/, }"
ok "of the install folder only the user's notes.txt is left"
cmp -s "$work/run-log-before" "$log" || fail "the run log $log was not kept as it was"
ok "the run log is kept: $log"
echo "PASS"
