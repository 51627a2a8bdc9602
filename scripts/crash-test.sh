#!/usr/bin/env bash
# Kills velmont-sim with SIGKILL at seeded random moments while it writes, and checks what a
# dead host leaves on disk: a host sequence writing a data file, a calibration writing its
# raw file, a Rebuild writing a table, a background run appending to a table. After each
# kill: every file parses, no line is cut, a data file has its whole header and at least
# the rows whose completion the protocol log showed, a table is the old one or the new one,
# and a raw file with enough calibration temperatures rebuilds; the first ten killed
# calibrations and background runs with a request beside their table (CRASH_RESUMES) are
# resumed and end with the table of the run straight through. A default Fine run is then
# killed at CRASH_FINE moments spread evenly over it (default 10), and each is resumed to
# the table of the Fine run straight through. Every run is on the virtual clock with a
# fixed seed and start; CRASH_SEED chooses the kill moments (printed), and CRASH_KILLS the
# kills of each kind (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target velmont-sim vireo vireo-cal CanLink SorrelComm >/dev/null

seed="${CRASH_SEED:-$(date +%s)}"
kills_each="${CRASH_KILLS:-30}"
resume_points="${CRASH_RESUMES:-10}"
fine_points="${CRASH_FINE:-10}"
echo "crash: seed $seed, $kills_each kills of each kind"
RANDOM=$seed

bin="$PWD/build/release/bin"
work="$PWD/build/crash-test"
rm -rf "$work"
mkdir -p "$work"
replay=(--clock virtual --seed 7 --start "2026-01-05 09:00:00")
cal='C:\\KvSorrel\\Vireo\\TempCal'
calDir="C/KvSorrel/Vireo/TempCal"
logDir="C/KvSorrel/Vireo/LogFiles"

# --- the scripts ------------------------------------------------------------------------

{
    echo '{"id":1,"op":"hello"}'
    echo '{"id":2,"op":"call","name":"Install","args":[1,0,1]}'
    echo '{"id":3,"op":"answer","answers":["ok"]}'
    lines='"VRODF \"C:\\KvSorrel\\Vireo\\LogFiles\\crash.dat\" 0 1 \"crash test\"","VROCM start"'
    for i in $(seq 1 40); do
        lines+=',"VROM 3 0 0 \"\" 0"'
        ((i % 10)) || lines+=",\"VROCM after $i\""
    done
    echo "{\"id\":4,\"op\":\"sequence\",\"lines\":[$lines]}"
    echo '{"id":5,"op":"quit"}'
} >"$work/sequence.jsonl"

# The first requests of a calibration: install, Create New, the table chip.cal and the
# chip number $1.
calibrationStart() {
    cat <<EOF
{"id":1,"op":"hello"}
{"id":2,"op":"call","name":"Install","args":[1,0,0]}
{"id":3,"op":"form","number":201,"select":{"id":201,"index":3}}
{"id":4,"op":"form","number":204,"click":210}
{"id":5,"op":"form","number":207,"select":{"id":201,"index":1}}
{"id":6,"op":"form","number":216,"click":221}
{"id":7,"op":"choose","paths":["$cal\\\\chip.cal"]}
{"id":8,"op":"form","number":216,"type":{"id":227,"text":"$1"}}
EOF
}

# A short User Defined calibration: 11 ramp-down steps, 5 calibration temperatures.
{
    calibrationStart VX-9
    cat <<EOF
{"id":9,"op":"form","number":207,"select":{"id":201,"index":2}}
{"id":10,"op":"form","number":210,"type":{"id":208,"text":"300"}}
{"id":11,"op":"form","number":210,"type":{"id":209,"text":"340"}}
{"id":12,"op":"form","number":210,"click":254}
{"id":13,"op":"form","number":210,"type":{"id":230,"text":"10"}}
{"id":14,"op":"answer","answers":["yes"]}
{"id":15,"op":"form","number":207,"click":205}
{"id":16,"op":"calibration","wait":true}
{"id":17,"op":"quit"}
EOF
} >"$work/calibration.jsonl"

# The default Fine run, 1.9 to 350 K at 90000 Oe, as the calibration example sets it up.
{
    calibrationStart VX-7
    cat <<EOF
{"id":9,"op":"answer","answers":["yes"]}
{"id":10,"op":"form","number":207,"click":205}
{"id":11,"op":"calibration","wait":true}
{"id":12,"op":"quit"}
EOF
} >"$work/fine.jsonl"

# After a killed calibration: the calibration dialog finds the interrupted run and asks;
# Yes resumes it.
cat >"$work/resume.jsonl" <<EOF
{"id":1,"op":"hello"}
{"id":2,"op":"call","name":"Install","args":[1,0,0]}
{"id":3,"op":"answer","answers":["yes"]}
{"id":4,"op":"form","number":201,"select":{"id":201,"index":3}}
{"id":5,"op":"form","number":204,"click":210}
{"id":6,"op":"calibration","wait":true}
{"id":7,"op":"boxes"}
{"id":8,"op":"quit"}
EOF

cat >"$work/rebuild.jsonl" <<EOF
{"id":1,"op":"hello"}
{"id":2,"op":"call","name":"Install","args":[1,0,0]}
{"id":3,"op":"form","number":201,"select":{"id":201,"index":3}}
{"id":4,"op":"form","number":204,"click":210}
{"id":5,"op":"form","number":207,"select":{"id":201,"index":3}}
{"id":6,"op":"answer","answers":["ok","ok"]}
{"id":7,"op":"form","number":213,"click":221}
{"id":8,"op":"choose","paths":["$cal\\\\chip.DAT"]}
{"id":9,"op":"form","number":213,"click":222}
{"id":10,"op":"quit"}
EOF

cat >"$work/background.jsonl" <<EOF
{"id":1,"op":"hello"}
{"id":2,"op":"call","name":"Install","args":[1,0,0]}
{"id":3,"op":"form","number":201,"select":{"id":201,"index":3}}
{"id":4,"op":"form","number":204,"click":221}
{"id":5,"op":"choose","paths":["$cal\\\\chip.cal"]}
{"id":6,"op":"form","number":201,"select":{"id":201,"index":4}}
{"id":7,"op":"form","number":205,"click":229}
{"id":8,"op":"form","number":205,"type":{"id":208,"text":"300"}}
{"id":9,"op":"form","number":205,"type":{"id":209,"text":"330"}}
{"id":10,"op":"answer","answers":["yes"]}
{"id":11,"op":"form","number":205,"click":227}
{"id":12,"op":"calibration","wait":true}
{"id":13,"op":"quit"}
EOF

# --- the checks -------------------------------------------------------------------------

failures=0
fail() {
    echo "crash: $*" >&2
    failures=$((failures + 1))
    return 1
}

# A file whose last line is cut has no line end at its end.
wholeLines() {
    [ ! -s "$1" ] || [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] ||
        fail "$2: the last line of $(basename "$1") is cut"
}

# Tag lines and the three row kinds of a raw calibration file, each whole; the header's
# ten tag lines first.
checkRaw() {
    local file=$1 what=$2
    [ -e "$file" ] || return 0
    wholeLines "$file" "$what" || return 1
    awk -v what="$what" '
        function bad(why) { printf "crash: %s: line %d of the raw file: %s\n", what, NR, why > "/dev/stderr"; exit 1 }
        { sub(/\r$/, "") }
        NR <= 10 && !/^-1,0\.0,"/ { bad("not a header line") }
        /^-1,[0-9.]+,".*"$/ { next }
        {
            n = split($0, f, ",")
            want = f[1] == 8388943 ? 9 : f[1] == 8388928 ? 5 : f[1] == 8388932 ? 6 : 0
            if (want == 0 || n != want) bad("not a row: " $0)
            for (i = 2; i <= n; i++) if (f[i] !~ /^-?[0-9]+(\.[0-9]+)?$/) bad("not a number: " f[i])
        }
        END { if (NR > 0 && NR < 10) bad("a header of " NR " lines") }' "$file" || fail "$what: raw file"
}

checkErrorLog() {
    local file=$1 what=$2
    [ -e "$file" ] || return 0
    wholeLines "$file" "$what" || return 1
    awk '!/^[0-9][0-9]:[0-9][0-9]:[0-9][0-9], / { exit 1 }' "$file" ||
        fail "$what: CalError.log has a line that is not a whole warning"
}

# A raw file holding five whole calibration temperatures (a "Tq-0" tag and its row) must
# build and fit, copied beside nothing else.
checkRebuilds() {
    local file=$1 what=$2
    [ -e "$file" ] || return 0
    local temperatures
    temperatures=$(awk '{ sub(/\r$/, "") } prev && /^8388943,/ { n++ } { prev = /"Tq-0"$/ } END { print n + 0 }' "$file")
    ((temperatures >= 5)) || return 0
    rm -rf "$work/rebuild-check"
    mkdir -p "$work/rebuild-check"
    cp "$file" "$work/rebuild-check/x.DAT"
    "$bin/vireo-cal" rebuild "$work/rebuild-check/x.cal" >/dev/null 2>"$work/rebuild-check/err" ||
        fail "$what: a raw file of $temperatures calibration temperatures does not rebuild: $(cat "$work/rebuild-check/err")"
}

# The old table or the new one, byte for byte.
checkTable() {
    local file=$1 old=$2 new=$3 what=$4
    cmp -s "$file" "$old" || cmp -s "$file" "$new" || fail "$what: the table is neither the old one nor the new one"
}

checkSequence() {
    local root=$1 log=$2 what=$3
    local file="$root/$logDir/crash.dat"
    local completed
    completed=$(grep -c '"event":"sequenceLine".*"holdoffs":1.*"phase":"end".*"text":"VROM' "$log" || true)
    if [ ! -e "$file" ]; then
        ((completed == 0)) || fail "$what: $completed completions and no data file"
        return
    fi
    wholeLines "$file" "$what" || return 1
    head -n 16 "$file" >"$work/header"
    awk 'NR == 1 && $0 != "[Header]" { exit 1 } NR == 15 && $0 != "[Data]" { exit 1 }
         NR == 16 && !/^Comment,Time Stamp/ { exit 1 } END { if (NR != 16) exit 1 }' "$work/header" ||
        fail "$what: the data file's header is not whole" || return 1
    local rows
    rows=$(awk 'NR > 16 && /^,/ { if (split($0, f, ",") != 16) exit 1; n++ } END { print n + 0 }' "$file") ||
        fail "$what: a data row has not its 16 fields" || return 1
    ((rows >= completed)) || fail "$what: $rows rows after $completed completions"
}

# sameRows KIND A B: the rows of a kind (coefficients 7809, baselines 7993) of two tables:
# as many, at the same temperatures (0.5 K), with the same values (2 %).
sameRows() {
    awk -F, -v kind="$1" 'FNR == 1 { file++ }
        $1 == kind { n[file]++; t[file, n[file]] = $3; c[file, n[file]] = $4 }
        END {
            if (n[1] == 0 || n[1] != n[2]) exit 1
            for (i = 1; i <= n[1]; i++) {
                dt = t[1, i] - t[2, i]; if (dt < 0) dt = -dt
                r = c[2, i] / c[1, i]; if (r < 0.98 || r > 1.02 || dt > 0.5) exit 1
            }
        }' "$2" "$3"
}

# resumeMatches ROOT WHAT REFERENCE [KIND]: the calibration dialog asks about the
# interrupted run on the root, Yes resumes it, and it ends with the reference's table (its
# rows of KIND, coefficients by default).
resumeMatches() {
    local root=$1 what=$2 reference=$3 kind=${4:-7809}
    runSim "$root" "$work/resume.jsonl" "$work/resume.log"
    grep -q '"text":"An interrupted calibration of C:.*chip.cal was found. It stopped at ' "$work/resume.log" ||
        fail "$what: no question about the interrupted run" || return 1
    grep -q '"outcome":"completed"' "$work/resume.log" || fail "$what: the resumed run did not complete" || return 1
    [ ! -e "$root/$calDir/chip.run" ] || fail "$what: the request stayed after the run" || return 1
    sameRows "$kind" "$reference/$calDir/chip.cal" "$root/$calDir/chip.cal" ||
        fail "$what: the resumed table differs from the one straight through"
}

# A killed calibration whose request is still beside its table resumes, asked, to the table
# of the run straight through.
resumes=0
backgroundResumes=0
checkResumes() {
    local root=$1 what=$2
    [ -e "$root/$calDir/chip.run" ] && ((resumes < resume_points)) || return 0
    resumes=$((resumes + 1))
    resumeMatches "$root" "$what" "$work/ref-calibration"
}
# A killed background run resumes the same way, to the baselines of the run straight through.
checkBackgroundResumes() {
    local root=$1 what=$2
    [ -e "$root/$calDir/chip.run" ] && ((backgroundResumes < resume_points)) || return 0
    backgroundResumes=$((backgroundResumes + 1))
    resumeMatches "$root" "$what" "$work/ref-background" 7993
}

# --- the runs ---------------------------------------------------------------------------

# runSim ROOT SCRIPT LOG [DELAY]: runs the script on the root; with a delay (seconds), kills
# it then. Answers 0 when it was killed, 1 when it had ended first.
runSim() {
    local root=$1 script=$2 log=$3 delay=${4:-}
    "$bin/velmont-sim" --host larkin --root "$root" "${replay[@]}" --script "$script" \
        >"$log" 2>/dev/null &
    local pid=$!
    if [ -z "$delay" ]; then
        wait "$pid"
        return 0
    fi
    sleep "$delay"
    if kill -KILL "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null || true
        return 0
    fi
    wait "$pid" 2>/dev/null || true
    return 1
}

# killAt BASE SCRIPT MS: runs the script on a copy of the base root in $work/run and kills
# it after MS milliseconds; fails when it had ended first.
killAt() {
    local root="$work/run"
    rm -rf "$root"
    cp -a "$work/base/$1" "$root"
    runSim "$root" "$work/$2.jsonl" "$work/run.log" "$(printf '%d.%03d' $(($3 / 1000)) $(($3 % 1000)))"
}

# Milliseconds a reference run of a script takes.
timeRun() {
    local start end
    start=$(date +%s%N)
    runSim "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# The starting roots, and the reference run of each kind (its files are the "new" ones).
mkdir -p "$work/base/sequence" "$work/base/calibration/$calDir"
seqMs=$(timeRun "$work/ref-sequence" "$work/sequence.jsonl" "$work/ref-sequence.log")
calMs=$(timeRun "$work/ref-calibration" "$work/calibration.jsonl" "$work/ref-calibration.log")
grep -q '"outcome":"completed"' "$work/ref-calibration.log" ||
    { echo "crash: the reference calibration did not complete" >&2; exit 1; }
mkdir -p "$work/base/rebuild/$calDir" "$work/base/background/$calDir"
cp "$work/ref-calibration/$calDir/chip.DAT" "$work/base/rebuild/$calDir/chip.DAT"
cp examples/tables/two-point.cal "$work/base/rebuild/$calDir/chip.cal"
cp "$work/ref-calibration/$calDir/chip.cal" "$work/base/background/$calDir/chip.cal"
cp -a "$work/base/rebuild" "$work/ref-rebuild"
rebuildMs=$(timeRun "$work/ref-rebuild" "$work/rebuild.jsonl" "$work/ref-rebuild.log")
cp -a "$work/base/background" "$work/ref-background"
backgroundMs=$(timeRun "$work/ref-background" "$work/background.jsonl" "$work/ref-background.log")
cmp -s "$work/ref-rebuild/$calDir/chip.cal" "$work/base/rebuild/$calDir/chip.cal" &&
    { echo "crash: the reference Rebuild left the old table" >&2; exit 1; }
cmp -s "$work/ref-background/$calDir/chip.cal" "$work/base/background/$calDir/chip.cal" &&
    { echo "crash: the reference background run left the old table" >&2; exit 1; }
echo "crash: uninterrupted runs take ${seqMs} ms (sequence), ${calMs} ms (calibration)," \
    "${rebuildMs} ms (Rebuild), ${backgroundMs} ms (background)"

kills=0
consistent=0
# killRuns KIND SPAN_MS CHECK: kills runs of KIND at random moments within SPAN_MS.
killRuns() {
    local kind=$1 span=$2 check=$3
    local done=0 tries=0
    while ((done < kills_each)); do
        ((++tries <= kills_each * 4)) || { fail "$kind: the runs ended before their kill"; return; }
        local ms=$(((RANDOM * 32768 + RANDOM) % span))
        if ! killAt "$kind" "$kind" "$ms"; then
            # Runs take less time than the reference run did on a busier moment.
            ((ms < 1)) || span=$ms
            continue
        fi
        done=$((done + 1))
        kills=$((kills + 1))
        local before=$failures
        "$check" "$work/run" "$kind kill $done at ${ms} ms" || true
        ((failures > before)) || consistent=$((consistent + 1))
    done
}

sequenceCheck() { checkSequence "$1" "$work/run.log" "$2"; }
calibrationCheck() {
    checkRaw "$1/$calDir/chip.DAT" "$2" && checkErrorLog "$1/$calDir/CalError.log" "$2" &&
        checkRebuilds "$1/$calDir/chip.DAT" "$2" && checkResumes "$1" "$2"
}
rebuildCheck() {
    checkTable "$1/$calDir/chip.cal" "$work/base/rebuild/$calDir/chip.cal" \
        "$work/ref-rebuild/$calDir/chip.cal" "$2"
}
backgroundCheck() {
    checkTable "$1/$calDir/chip.cal" "$work/base/background/$calDir/chip.cal" \
        "$work/ref-background/$calDir/chip.cal" "$2" && checkRaw "$1/$calDir/TEMP.DAT" "$2" &&
        checkBackgroundResumes "$1" "$2"
}

killRuns sequence "$seqMs" sequenceCheck
killRuns calibration "$calMs" calibrationCheck
killRuns rebuild "$rebuildMs" rebuildCheck
killRuns background "$backgroundMs" backgroundCheck

# The default Fine run killed at moments spread evenly over it, each resumed.
fineMs=$(timeRun "$work/ref-fine" "$work/fine.jsonl" "$work/ref-fine.log")
grep -q '"outcome":"completed"' "$work/ref-fine.log" ||
    { echo "crash: the reference Fine run did not complete" >&2; exit 1; }
fineResumed=0
for ((point = 1; point <= fine_points; point++)); do
    for ((attempt = 1; ; attempt++)); do
        ms=$((fineMs * point / (fine_points + 1)))
        killAt calibration fine "$ms" && break
        # The run ended first: runs take less time than the reference run did.
        ((attempt < 4)) || { fail "Fine kill $point at ${ms} ms: the run ended before its kill"; continue 2; }
        fineMs=$((fineMs * 3 / 4))
    done
    what="Fine kill $point at ${ms} ms"
    root="$work/run"
    kills=$((kills + 1))
    before=$failures
    checkRaw "$root/$calDir/chip.DAT" "$what" && checkErrorLog "$root/$calDir/CalError.log" "$what" &&
        { [ -e "$root/$calDir/chip.run" ] || fail "$what: no request beside the table"; } &&
        resumeMatches "$root" "$what" "$work/ref-fine" && fineResumed=$((fineResumed + 1))
    ((failures > before)) || consistent=$((consistent + 1))
done
echo "crash: the Fine run takes ${fineMs} ms; $fineResumed of $fine_points killed Fine runs" \
    "resumed to the table of the run straight through"
echo "crash: $resumes killed calibrations and $backgroundResumes killed background runs resumed" \
    "to the table of the run straight through"
echo "crash: $kills kills, $consistent consistent"
((kills >= 4 * kills_each + fine_points && consistent == kills && failures == 0))
