#!/usr/bin/env bash
# The browser console end to end: builds velmont-sim, starts it serving the console on a
# free loopback port with a fresh root and a fast clock, and drives the page in Debian's
# chromium (headless) with playwright-core: install, the main window from the menu item,
# every tab, Vent and Seal, a controller reply queued by hand, a message box, a measurement, examples/demo.seq, the data
# file's graph, a calibration started and aborted; requests without the token or from a
# foreign origin must be refused. A screenshot of each step goes to build/console/.
# Installs what it needs (chromium from the distribution, the console's npm packages).
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir="$PWD"
out="$root_dir/build/console"
scale="${SCALE:-100}"

bash scripts/install-deps.sh >/dev/null
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
missing=()
[ -x /usr/bin/chromium ] || missing+=(chromium)
# Fonts with the metrics of the dialogs' font, so that texts fit their controls.
for font in fonts-liberation fonts-dejavu-core; do
    dpkg -s "$font" >/dev/null 2>&1 || missing+=("$font")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
node_major="$(node -p 'process.versions.node.split(".")[0]')"
if [ "$node_major" -lt 20 ]; then
    echo "console-test: playwright-core needs Node.js 20 or later; this is $(node --version)" >&2
    exit 1
fi
rm -rf "$out"
mkdir -p "$out"
# The pinned packages only; the browser is the distribution's.
(cd console && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

# The page's own readers of the files it plots, its keyboard order and its chooser's paths,
# without a browser.
node --test console/test/graph-files.test.mjs console/test/keyboard.test.mjs console/test/file-chooser.test.mjs \
    console/test/readings-panel.test.mjs \
    >"$out/readers.log" 2>&1 ||
    { cat "$out/readers.log" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target velmont-sim vireo CanLink SorrelComm >/dev/null

mkdir -p "$out/root"
build/release/bin/velmont-sim --host sorrel --root "$out/root" --http 127.0.0.1:0 \
    --scale "$scale" --sequences examples --log "$out/protocol.log" </dev/null \
    2>"$out/velmont-sim.err" &
sim=$!
stop_sim() {
    if kill -0 "$sim" 2>/dev/null; then
        kill -TERM "$sim" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$sim" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$sim" 2>/dev/null || true
    fi
    wait "$sim" 2>/dev/null || true
}
trap stop_sim EXIT

url=""
for _ in $(seq 300); do
    url="$(grep -o 'http://127\.0\.0\.1:[0-9]*/?token=[0-9A-Za-z]*' "$out/velmont-sim.err" | head -n 1 || true)"
    [ -n "$url" ] && break
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$url" ]; then
    echo "console-test: velmont-sim printed no console address:" >&2
    cat "$out/velmont-sim.err" >&2
    exit 1
fi
echo "console-test: velmont-sim serves the console at ${url%%\?*}"
SCALE="$scale" node console/test/console.e2e.mjs "$url" "$out"
