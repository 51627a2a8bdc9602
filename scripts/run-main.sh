#!/usr/bin/env bash
# Builds the replacement host and runs the bundled examples against the plug-in, telling in
# plain words what each step did: install in simulation (the menu item and the four
# registered commands) and uninstall; install with the host's hardware instrument against
# the simulated CAN bridge module and controller, and a start-up fault; the main window
# and its Install, Bridge and Data File tabs, acted on as a user would; a measurement of
# five readings in the measurement dialog; a default Fine calibration through the
# calibration dialog, and its table; on Ostrea an UnInstall that arrives while install's
# question waits, which is refused; and the host sequence examples/demo.seq on Sorrel's
# hardware instrument, with the data file it wrote; with the calibration's table loaded
# and a crystal on the chip, examples/rotation.seq, whose torque against angle is printed,
# fitted and plotted; then the command that opens the browser console on the same root. Every run is on the virtual clock with a fixed seed and
# start, so the output and the files are the same on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target velmont-sim vireo vireo-cal CanLink SorrelComm >/dev/null
out="$PWD/build/main-job"
rm -rf "$out"
mkdir -p "$out/root"
host="${HOST:-sorrel}"
replay=(--clock virtual --seed 7 --start "2026-01-05 09:00:00")
for example in install-uninstall instrument main-dialog measure; do
    echo
    echo "=== examples/$example.jsonl on a ${host} host ==="
    build/release/bin/velmont-sim --host "$host" --root "$out/root" "${replay[@]}" \
        --script "examples/$example.jsonl" --narrate --log "$out/$example.log"
done
echo
echo "=== examples/calibration.jsonl on a larkin host ==="
build/release/bin/velmont-sim --host larkin --root "$out/root" "${replay[@]}" \
    --script examples/calibration.jsonl --narrate --progress --log "$out/calibration.log"
echo
echo "The new calibration table, as vireo-cal reads it:"
build/release/bin/vireo-cal summary "$out/root/C/KvSorrel/Vireo/TempCal/chip7.cal" | sed 's/^/    /'
echo
echo "=== examples/ostrea-reentry.jsonl on an ostrea host ==="
build/release/bin/velmont-sim --host ostrea --root "$out/root" "${replay[@]}" \
    --script examples/ostrea-reentry.jsonl --narrate --log "$out/ostrea-reentry.log"
echo
echo "=== examples/demo.seq on a sorrel host's hardware instrument ==="
build/release/bin/velmont-sim --host sorrel --root "$out/root" "${replay[@]}" \
    --sequences examples --script examples/demo.jsonl --narrate --log "$out/demo.log"
datafile="$out/root/C/KvSorrel/Vireo/LogFiles/demo.dat"
echo
echo "The demo's data file is C:\\KvSorrel\\Vireo\\LogFiles\\demo.dat, here $datafile."
echo "Its first lines (header, column titles, then comments and one row per VROM line):"
head -n 22 "$datafile" | sed 's/^/    /'
rotation="$out/root/C/KvSorrel/Vireo/LogFiles/rotation.dat"
echo
echo "The rotation's data file is C:\\KvSorrel\\Vireo\\LogFiles\\rotation.dat, here $rotation."
echo "Its torque against sample position, a column for each temperature and field, then the"
echo "least-squares fit of a sin 2(theta - p) + b sin(theta - q) to each (vireo-cal curve):"
build/release/bin/vireo-cal curve "$rotation" -o "$out/rotation.png" | sed 's/^/    /'
echo "The plot of torque against angle: $out/rotation.png"
echo
echo "The protocol lines of each run (requests marked >) are in $out/*.log."
echo "Files the host and the plug-in wrote, under $out/root (C: is $out/root/C):"
(cd "$out/root" && find . -type f | sort | sed 's#^\./#    #')
echo
echo "To use Vireo yourself in the browser console, start the replacement host on this root:"
echo "    build/release/bin/velmont-sim --host ${host} --root build/main-job/root --http 127.0.0.1:8080"
echo "It prints the console's address with its token (http://127.0.0.1:8080/?token=...):"
echo "open that address; the console works only with the token. Ctrl-C ends it."
