# Sourced by the fuzz scripts: installs what they need, builds one libFuzzer target per
# folder of fuzz/corpus with clang, and leaves their names in `targets`.
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
targets=()
for corpus in fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
cmake --build --preset fuzz --target "${targets[@]/#/fuzz_}"
