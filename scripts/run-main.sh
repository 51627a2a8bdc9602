#!/usr/bin/env bash
# Builds the replacement host and runs the bundled examples against the plug-in: install in
# simulation (the menu item and the four registered commands), uninstall; then install
# with the host's hardware instrument against the simulated CAN bridge module and
# controller, and a start-up fault; and on Ostrea an UnInstall that arrives while install's
# question waits, which is refused.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmont-sim vireo
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
for example in install-uninstall instrument; do
    build/release/bin/velmont-sim --host "${HOST:-sorrel}" --root "$root" \
        --script "examples/$example.jsonl"
done
build/release/bin/velmont-sim --host ostrea --root "$root" --script examples/ostrea-reentry.jsonl
