#!/usr/bin/env bash
# The folders are layers: each may include only its own headers and those of
# the layers below it, every project header is named with its folder, and the
# layers without Qt include none of its headers.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

declare -A may_include=(
    [game]="game"
    [record]="record"
    [resources]="resources"
    [dialogs]="dialogs resources"
    [windows]="windows dialogs record game resources"
    [app]="app windows dialogs record game resources"
)
qt_free="game record resources"

failures=0
fail() { echo "$1" >&2; failures=$((failures + 1)); }

for layer in "${!may_include[@]}"; do
    for file in "$layer"/*.h "$layer"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r line; do
            header="${line#*\"}"; header="${header%%\"*}"
            case "$header" in
            */*.h)
                folder="${header%%/*}"
                [[ " ${may_include[$layer]} " == *" $folder "* ]] ||
                    fail "$file includes $header: $layer may not include $folder/"
                [ -e "$header" ] || [ -e "$header.in" ] ||
                    fail "$file includes $header, which is neither in the tree nor made from $header.in"
                ;;
            *.h) fail "$file includes $header without its folder" ;;
            esac
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
        if [[ " $qt_free " == *" $layer "* ]] &&
            grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
            fail "$file includes a Qt header: $layer/ is free of Qt"
        fi
    done
done

for folder in */; do
    folder="${folder%/}"
    ls "$folder"/*.cpp >/dev/null 2>&1 || continue
    case "$folder" in
    bench|tests) ;;
    *) [ -n "${may_include[$folder]:-}" ] || fail "$folder/ holds sources but is no known layer" ;;
    esac
done

[ "$failures" -eq 0 ] || { echo "$failures include(s) break the layers" >&2; exit 1; }
echo "every include runs down the layers"
