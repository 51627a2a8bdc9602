#!/usr/bin/env bash
# The Windows module end to end under wine: build with mingw-w64, register Vireo.dll with
# regsvr32, drive it through COM by name, render its forms on a virtual display (pictures in
# build/windows/screenshots), unregister and check that its keys are gone.
# Prints its own "N passed, N failed" line.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 xvfb x11-utils xdotool imagemagick msitools wixl)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The package carries the project's version; an older one is built first, for the upgrade.
cmake --preset windows -DVIREO_PACKAGE_VERSION=0.0.1 >/dev/null
cmake --build --preset windows --target msi
cmake --preset windows -DVIREO_PACKAGE_VERSION= >/dev/null
cmake --build --preset windows --target msi vireo vireo_com_client vireo_platform_check vireo_com_threads \
    vireo_form_check vireo_main_dialog_check vireo_measure_dialog_check vireo_editor_check \
    vireo_calibration_check vireo_sequence_check vireo_keyboard_check velmont-host CanLink SorrelComm vireo-cal

bin="$PWD/build/windows/bin"
export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
xvfb_pid=""
cleanup() {
    timeout 30 "$wineserver" -k >/dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A virtual display of our own for the dialogs, set before the wine server first starts.
for n in $(seq 91 99); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do xdpyinfo -display ":$n" >/dev/null 2>&1 && break; sleep 0.1; done
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then export DISPLAY=":$n"; break; fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done

fresh_prefix() {
    rm -rf "$WINEPREFIX"
    timeout 180 "$wine" wineboot --init >/dev/null 2>&1
    timeout 60 "$wineserver" -w
    if [ -n "${DISPLAY:-}" ]; then
        # No window manager: wine draws the title bars itself.
        timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    else
        # No display at all: windows (and the COM apartments' hidden ones) work without pixels.
        timeout 60 "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    fi
    timeout 60 "$wineserver" -w
}
fresh_prefix

passed=0
failed=0
check() {
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $*"; fi
}
key_exists() { timeout 60 "$wine" reg query "$1" >/dev/null 2>&1; }
key_missing() { ! key_exists "$1"; }
imports_only_system_dlls() {
    local imports
    imports=$(x86_64-w64-mingw32-objdump -p "$bin/Vireo.dll" | awk '/DLL Name:/ {print tolower($3)}')
    for dll in $imports; do
        case "$dll" in
            kernel32.dll|user32.dll|gdi32.dll|comctl32.dll|comdlg32.dll|advapi32.dll|ole32.dll|oleaut32.dll|msvcrt.dll|shell32.dll) ;;
            *) echo "unexpected import: $dll"; return 1 ;;
        esac
    done
}

clsid='{5E1C7A30-8D2B-4C6F-9A41-3B7E2D9F0C11}'
libid='{5E1C7A32-8D2B-4C6F-9A41-3B7E2D9F0C11}'
check imports_only_system_dlls
check timeout 60 "$wine" regsvr32 /s "$bin/Vireo.dll"
check key_exists 'HKCR\Vireo.VROObject\CLSID'
check key_exists "HKCR\\CLSID\\$clsid\\InprocServer32"
check key_exists "HKCR\\TypeLib\\$libid\\1.0"

# A Windows program that prints "N passed, N failed" last adds its counts to the stage's.
# With a display it runs with --hold: at each "screenshot NAME X Y WIDTH HEIGHT" line the
# screen's rectangle is saved as NAME.png and the program goes on at a line.
screenshots="$PWD/build/windows/screenshots"
hold=()
if [ -n "${DISPLAY:-}" ]; then
    hold=(--hold)
    rm -rf "$screenshots"
    mkdir -p "$screenshots"
fi
run_program() {
    local line last="" in out pid
    coproc PROGRAM { cd "$bin" && exec timeout 120 "$wine" "$1" "${hold[@]}"; }
    pid=$PROGRAM_PID
    exec {out}<&"${PROGRAM[0]}" {in}>&"${PROGRAM[1]}"
    while IFS= read -r line <&"$out"; do
        line=${line%$'\r'}
        echo "$line"
        last=$line
        if [[ "$line" =~ ^screenshot\ ([a-z0-9-]+)\ (-?[0-9]+)\ (-?[0-9]+)\ ([0-9]+)\ ([0-9]+)$ ]]; then
            import -display "$DISPLAY" -window root \
                -crop "${BASH_REMATCH[4]}x${BASH_REMATCH[5]}+${BASH_REMATCH[2]}+${BASH_REMATCH[3]}" \
                +repage "$screenshots/${BASH_REMATCH[1]}.png" 2>/dev/null || true
            printf 'go\n' >&"$in" 2>/dev/null || true
        fi
    done
    exec {out}<&- {in}>&-
    wait "$pid" 2>/dev/null || true
    if [[ "$last" =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
        passed=$((passed + BASH_REMATCH[1]))
        failed=$((failed + BASH_REMATCH[2]))
    else
        echo "FAILED: $1 did not finish"
        failed=$((failed + 1))
    fi
}
run_program vireo_platform_check.exe
run_program vireo_com_client.exe
run_program vireo_com_threads.exe
run_program vireo_form_check.exe
run_program vireo_main_dialog_check.exe
run_program vireo_measure_dialog_check.exe
run_program vireo_editor_check.exe
run_program vireo_calibration_check.exe
run_program vireo_sequence_check.exe
run_program vireo_keyboard_check.exe
if [ -n "${DISPLAY:-}" ]; then
    for shot in form-check form-check-page form-201-tab{0..5} form-201-vented form-218 editor-220 \
        editor-223 editor-227 editor-224-standard editor-224-advanced form-204 form-205 \
        form-207-page{102,216,210,213} form-217-paused form-217-ended keys-201-tabbed keys-215-set \
        keys-218-count keys-220-typed keys-mnemonic; do
        check test -s "$screenshots/$shot.png"
    done
fi

# --- the install scenarios through the Windows replacement host ---------------------------
# The host runs as a coprocess; requests go to its input and its lines are read back.
start_host() { coproc HOST { cd "$bin" && exec timeout 120 "$wine" "$1" 2>/dev/null; }; }
send() { printf '%s\n' "$1" >&"${HOST[1]}"; }
# Reads lines until one holds every fragment given; false after 30 s without one.
expect_line() {
    local line found
    while IFS= read -r -t 30 line <&"${HOST[0]}"; do
        line=${line%$'\r'}
        found=1
        for fragment in "$@"; do [[ "$line" == *"$fragment"* ]] || found=0; done
        ((found)) && return 0
    done
    echo "expected a line with: $*"
    return 1
}
stop_host() {
    send '{"op":"quit"}'
    exec {HOST[1]}>&-
    wait "$HOST_PID" 2>/dev/null || true
}
menu='"path":"&Measure,&Torque Magnetometer"'
install_and_uninstall() {  # host program, install request
    send "$2"
    check expect_line '"id":1' '"result":false'
    send '{"id":2,"op":"hostState"}'
    check expect_line '"id":2' "$menu" '"keyword":"VROCM"' '"keyword":"VRODF"' \
        '"keyword":"VRO_CC"' '"keyword":"VROM"'
    send '{"id":3,"op":"hostCalls","operation":"SetSeqCmdItem"}'
    check expect_line '"id":3' '"operation":"SetSeqCmdItem"'
    send '{"id":4,"op":"call","name":"UnInstall"}'
    check expect_line '"id":4' '"result":true'
    send '{"id":5,"op":"hostState"}'
    check expect_line '"id":5' '"measurements":[]' '"menuItems":[]'
}
box_answered() {  # text, answer: the box appears with the install title and is answered
    check expect_line '"event":"messageBox"' "\"text\":\"$1\"" '"title":"Torque Magnetometer"'
    send "{\"op\":\"answer\",\"answers\":[\"$2\"]}"
}
install='{"id":1,"op":"call","name":"Install","args":[1,0,1]}'
install_ex='{"id":1,"op":"call","name":"InstallEx","args":[1,0,0,{"uint64":2097152}]}'

for host in SorrelView.exe Fenwick.exe Larkin.exe Ostrea.exe; do
    for request in "$install" "$install_ex"; do
        start_host "$host"
        send '{"op":"writeFile","path":"C:\\KvFenwick\\Rotator.Option","text":"[Description]\nState=2\n"}'
        send '{"op":"windows","add":"Rotator"}'
        install_and_uninstall "$host" "$request"
        stop_host
    done
done

start_host velmont-host.exe  # no host process of any model runs
send "$install"
box_answered "Velmont process not active." ok
check expect_line '"id":1' '"result":true'
stop_host

start_host Fenwick.exe
send '{"op":"writeFile","path":"C:\\KvFenwick\\Rotator.Option","text":"[Description]\nState=1\n"}'
send "$install"
box_answered "Rotator Option must be activated first." ok
check expect_line '"id":1' '"result":true'
stop_host

start_host Ostrea.exe
send "$install"
box_answered "Rotator does not seem to be activated, but is required by Vireo. Do you want to activate Vireo anyway?" no
check expect_line '"id":1' '"result":true'
send "$install"
box_answered "Rotator does not seem to be activated, but is required by Vireo. Do you want to activate Vireo anyway?" yes
check expect_line '"id":1' '"result":false'
send '{"id":4,"op":"call","name":"UnInstall"}'
check expect_line '"id":4' '"result":true'
stop_host

start_host Larkin.exe
send '{"op":"hostFault","operation":"AddMenuItem","unknown":true}'
send "$install"
check expect_line '"id":1' '"result":false'
send '{"id":6,"op":"hostCalls","operation":"AddMenuItem"}'
check expect_line '"id":6' '"calls":[]'
stop_host

# --- a short host sequence through the Windows host: its data file, LF-only --------------
seq_dir="$WINEPREFIX/drive_c/seq"
mkdir -p "$seq_dir"
rm -f "$seq_dir"/win*.dat
start_host Fenwick.exe
send '{"op":"writeFile","path":"C:\\KvFenwick\\Rotator.Option","text":"[Description]\nState=2\n"}'
send "$install"
check expect_line '"id":1' '"result":false'
send '{"op":"answer","answers":["ok"]}'  # the question before a sequence without a table
send '{"id":2,"op":"sequence","lines":["VRODF \"C:\\seq\\win.dat\" 0 1 \"Wine\"","VROCM from wine","VROM 2 1 0 \"\" 0","VROM 2 1 0 \"\" 0"]}'
check expect_line '"id":2' '"ok":true' 'win.dat'
send '{"id":3,"op":"call","name":"UnInstall"}'
check expect_line '"id":3' '"result":true'
stop_host
sequence_file_written() {
    local f="$seq_dir/win.dat"
    [ -s "$f" ] && ! grep -q $'\r' "$f" && head -2 "$f" | grep -qx 'TITLE,Wine' &&
        grep -qx 'from wine' "$f" && [ "$(grep -c '^,' "$f")" -eq 2 ]
}
check sequence_file_written

# --- the CAN kinds against the simulated CanLink.dll and SorrelComm.dll -----------------
hardware='{"id":1,"op":"call","name":"Install","args":[1,0,0]}'
for host in SorrelView.exe Fenwick.exe; do
    mark='"WriteSDO 21 1 6001h 3 = 0"'
    [ "$host" = SorrelView.exe ] && mark='"WriteSDO 21 1 6001h 14 = 1"'
    start_host "$host"
    send '{"op":"writeFile","path":"C:\\KvFenwick\\Rotator.Option","text":"[Description]\nState=2\n"}'
    send '{"op":"can","set":{"reset":1}}'
    send "$hardware"
    check expect_line '"id":1' '"result":false'
    send '{"id":2,"op":"can","traffic":true,"clearTraffic":true}'
    check expect_line '"id":2' '"InitBoard 0 0 0 1"' '"AddNode 21 401 0 500 3"' "$mark" \
        '"DefineCallbacks set 0 0 0"' '"boardOpen":1.0'
    send '{"id":3,"op":"call","name":"UnInstall"}'
    check expect_line '"id":3' '"result":true'
    send '{"id":4,"op":"can","traffic":true}'
    check expect_line '"id":4' '"DeleteNode 21","ReleaseBoard"]' '"boardOpen":0.0' '"streamer":0.0'
    send '{"op":"can","set":{"failSearchNode":513}}'
    send "$hardware"
    box_answered "Torque Magnetometer CAN-module not found (node 21)." ok
    check expect_line '"id":1' '"result":true'
    send '{"id":5,"op":"can","set":{"reset":1}}'
    check expect_line '"id":5' '"boardOpen":0.0' '"nodes":0.0' '"notification":0.0'
    stop_host
done

# --- the same table bytes as the Linux build ----------------------------------------------
# A raw file with failed reads and time stamps on exact ties, rebuilt by vireo-cal.exe, must
# give the table the Linux build gives (the unit tests hold it to the same expected file).
cal_dir="$WINEPREFIX/drive_c/cal"
mkdir -p "$cal_dir"
cp tests/calibration/fixtures/failed-reads.DAT "$cal_dir/failed.DAT"
rm -f "$cal_dir/failed.cal"
(cd "$bin" && timeout 60 "$wine" vireo-cal.exe rebuild 'C:\cal\failed.cal' >/dev/null 2>&1) || true
same_table() { cmp "$cal_dir/failed.cal" tests/calibration/fixtures/failed-reads.expected.cal; }
check same_table
# The table the calibration check's run built and loaded is what its raw file rebuilds to.
run_dir="$WINEPREFIX/drive_c/KvSorrel/Vireo/TempCal"
rm -f "$cal_dir/rerun.cal"
cp "$run_dir/wine-run.DAT" "$cal_dir/rerun.DAT" 2>/dev/null || true
(cd "$bin" && timeout 60 "$wine" vireo-cal.exe rebuild 'C:\cal\rerun.cal' >/dev/null 2>&1) || true
check cmp "$cal_dir/rerun.cal" "$run_dir/wine-run.cal"

check timeout 60 "$wine" regsvr32 /s /u "$bin/Vireo.dll"
check key_missing 'HKCR\Vireo.VROObject'
check key_missing "HKCR\\CLSID\\$clsid"
check key_missing "HKCR\\TypeLib\\$libid\\1.0"

# --- the Windows Installer package, in a prefix of its own ---------------------------------
version=$(sed -n 's/^project(Vireo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
msi_dir="$PWD/build/windows"
program_folder="Program Files/Vireo"
msiexec() { (cd "$msi_dir" && timeout 120 "$wine" msiexec "$@" /qn >/dev/null 2>&1); }
registered() {
    key_exists 'HKCR\Vireo.VROObject\CLSID' && key_exists "HKCR\\CLSID\\$clsid\\InprocServer32" &&
        key_exists "HKCR\\TypeLib\\$libid\\1.0\\0\\win64" &&
        [ -s "$WINEPREFIX/drive_c/$program_folder/Vireo.dll" ] &&
        [ -s "$WINEPREFIX/drive_c/$program_folder/Vireo.tlb" ]
}
all_gone() {
    key_missing 'HKCR\Vireo.VROObject' && key_missing "HKCR\\CLSID\\$clsid" &&
        key_missing "HKCR\\TypeLib\\$libid" && key_missing "HKCR\\Interface\\{5E1C7A31-8D2B-4C6F-9A41-3B7E2D9F0C11}" &&
        [ ! -e "$WINEPREFIX/drive_c/$program_folder" ]
}
# Nothing but the module and its type library goes in.
package_holds_the_module_only() {
    [ "$(msiinfo export "$msi_dir/Vireo-$version.msi" File | awk -F'\t' 'NR > 3 {print $3}' | sort | tr '\n' ' ')" = "Vireo.dll Vireo.tlb " ]
}
check package_holds_the_module_only
timeout 30 "$wineserver" -k >/dev/null 2>&1 || true
export WINEPREFIX="$PWD/build/windows/wineprefix-msi"
fresh_prefix
check msiexec /i "Vireo-$version.msi"
check registered
for host in SorrelView.exe Fenwick.exe Larkin.exe Ostrea.exe; do
    start_host "$host"
    send '{"op":"writeFile","path":"C:\\KvFenwick\\Rotator.Option","text":"[Description]\nState=2\n"}'
    send '{"op":"windows","add":"Rotator"}'
    install_and_uninstall "$host" "$install"
    stop_host
done
check msiexec /x "Vireo-$version.msi"
check all_gone
# The same version twice, and a newer one over an older: one working registration, which
# one uninstall takes back whole.
check msiexec /i "Vireo-$version.msi"
check msiexec /i "Vireo-$version.msi"
check registered
check msiexec /x "Vireo-$version.msi"
check all_gone
check msiexec /i "Vireo-0.0.1.msi"
check registered
check msiexec /i "Vireo-$version.msi"
check registered
start_host Larkin.exe
install_and_uninstall Larkin.exe "$install"
stop_host
check msiexec /x "Vireo-$version.msi"
check all_gone

echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
