# shellcheck shell=bash
# Sourced by the shell tests that start the game with a clean environment
# (env -i): $sanitizers holds the sanitizers' options of the tree's tests as
# VAR=VALUE words to pass on, so a report still follows them (its status,
# its log file, the leak suppressions). Empty outside a sanitizer tree.
sanitizers=()
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!name:-}" ] || sanitizers+=("$name=${!name}")
done
