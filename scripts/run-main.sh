#!/usr/bin/env bash
# Builds the replacement host and runs the bundled example against the plug-in in
# simulation: install, the menu item and the four registered commands, uninstall.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmont-sim vireo
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
build/release/bin/velmont-sim --host "${HOST:-sorrel}" --root "$root" \
    --script examples/install-uninstall.jsonl
