#!/usr/bin/env bash
# Installs the desktop integration into a scratch prefix and checks what
# lands there: the desktop entry, the two hicolor icons and the metainfo,
# each validated by its tool where that tool is installed. Exits 77 (skipped)
# when neither validator is there.
set -euo pipefail

build=${1:?usage: desktop_files_test.sh build-directory}
id=io.github.numapp.NumApp

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null

desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
for file in "$desktop" "$metainfo" \
    "$prefix/share/icons/hicolor/16x16/apps/$id.png" \
    "$prefix/share/icons/hicolor/32x32/apps/$id.png"; do
    [ -s "$file" ] || { echo "not installed: ${file#"$prefix"/}"; exit 1; }
done

# A PNG's width and height are big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for px in 16 32; do
    size=$(png_size "$prefix/share/icons/hicolor/${px}x${px}/apps/$id.png")
    [ "$size" = "${px}x${px}" ] || { echo "the ${px}px icon is $size"; exit 1; }
done

grep -qx 'Icon='"$id" "$desktop" || { echo "the desktop entry names another icon"; exit 1; }

validated=0
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop"
    validated=1
    echo "desktop entry valid"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo"
    validated=1
    echo "metainfo valid"
fi
[ "$validated" -eq 1 ] || { echo "neither desktop-file-validate nor appstreamcli is installed"; exit 77; }
