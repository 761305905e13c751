#!/bin/sh
# Regenerates the desktop icons in this folder from the application icon's
# pixel designs: resources/icon128_16.xpm, resources/icon128_32.xpm and the
# 24 px redraw icon-24.xpm. Every size is a whole-number enlargement of one
# design with each pixel repeated, never resampled, so nothing is blurred:
#   48 = 16 x 3;  64, 128, 256 = 32 x 2, 4, 8;  24 is drawn on its own.
# icon.svg paints the 32 px design as squares. icon-16.png and icon-32.png
# are the designs themselves; they are kept and only checked against them.
# Needs ImageMagick (Debian: imagemagick). Run it after changing a design and
# commit what it writes.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
designs=$here/..
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The designs are C source as well, and their // comment is no XPM.
for px in 16 32; do
    grep -v '^//' "$designs/icon128_$px.xpm" >"$scratch/icon-$px.xpm"
done
cp "$here/icon-24.xpm" "$scratch/icon-24.xpm"

for px in 16 32; do
    differing=$(compare -metric AE "$scratch/icon-$px.xpm" "$here/icon-$px.png" null: 2>&1) || true
    if [ "$differing" != 0 ]; then
        echo "icon-$px.png no longer matches icon128_$px.xpm ($differing pixels differ)" >&2
        exit 1
    fi
done

# Without a date or time chunk the files are the same at every run.
write_png() { # design scale output
    convert "$scratch/icon-$1.xpm" -sample "$2" -strip \
        -define png:exclude-chunks=date,time "PNG32:$here/$3"
}
write_png 24 100% icon-24.png
write_png 16 300% icon-48.png
write_png 32 200% icon-64.png
write_png 32 400% icon-128.png
write_png 32 800% icon-256.png

# One rect per run of equal pixels in a row; crispEdges keeps the squares
# sharp at any size.
convert "$scratch/icon-32.xpm" -depth 8 txt:- | awk '
    function flush() {
        if (run > 0)
            printf "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"%s\"/>\n", start, row, run, colour
        run = 0
    }
    NR == 1 { next }
    {
        split($1, at, /[,:]/)
        x = at[1] + 0; y = at[2] + 0; c = $3
        if (y != row || c != colour || x != start + run) { flush(); start = x; row = y; colour = c }
        run++
    }
    BEGIN {
        print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">"
        row = -1
    }
    END { flush(); print "</svg>" }
' >"$here/icon.svg"

echo "wrote icon-24.png icon-48.png icon-64.png icon-128.png icon-256.png icon.svg"
