#!/usr/bin/env bash
# The Windows module end to end under wine: build with mingw-w64, register Vireo.dll with
# regsvr32, drive it through COM by name, unregister and check that its keys are gone.
# Prints its own "N passed, N failed" line.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine64)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset windows >/dev/null
cmake --build --preset windows --target vireo vireo_com_client vireo_platform_check

bin="$PWD/build/windows/bin"
export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
cleanup() { timeout 30 "$wineserver" -k >/dev/null 2>&1 || true; }
trap cleanup EXIT

rm -rf "$WINEPREFIX"
timeout 180 "$wine" wineboot --init >/dev/null 2>&1
timeout 60 "$wineserver" -w
# No display here: windows (and the COM apartments' hidden ones) work without pixels.
timeout 60 "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
timeout 60 "$wineserver" -w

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
run_program() {
    local output line
    output=$(cd "$bin" && timeout 120 "$wine" "$1" | tr -d '\r') || true
    echo "$output"
    line=$(echo "$output" | tail -n 1)
    if [[ "$line" =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]]; then
        passed=$((passed + BASH_REMATCH[1]))
        failed=$((failed + BASH_REMATCH[2]))
    else
        echo "FAILED: $1 did not finish"
        failed=$((failed + 1))
    fi
}
run_program vireo_platform_check.exe
run_program vireo_com_client.exe

check timeout 60 "$wine" regsvr32 /s /u "$bin/Vireo.dll"
check key_missing 'HKCR\Vireo.VROObject'
check key_missing "HKCR\\CLSID\\$clsid"
check key_missing "HKCR\\TypeLib\\$libid\\1.0"

echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
