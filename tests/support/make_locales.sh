#!/usr/bin/env bash
# Compiles each locale named (ja_JP.UTF-8, en_US.UTF-8, ja_JP.EUC-JP, ...)
# into FOLDER with localedef, for LOCPATH=FOLDER, so that the tests need
# neither root nor the machine's own generated locales, and checks that a
# program then runs in it with its character set. A missing localedef or
# locale source (the locales package) is a failure.
#
#   make_locales.sh FOLDER LOCALE...
set -euo pipefail

folder=${1:?usage: make_locales.sh FOLDER LOCALE...}
shift
command -v localedef >/dev/null || { echo "localedef is not installed (libc-bin)"; exit 1; }
mkdir -p "$folder"
for name in "$@"; do
    charset=${name#*.}
    if ! output=$(localedef -i "${name%%.*}" -f "$charset" "$folder/$name" 2>&1); then
        echo "localedef cannot make $name (is the locales package installed?): $output"
        exit 1
    fi
    # A locale that does not load leaves the C locale's charset and a warning.
    got=$(LOCPATH=$folder LC_ALL=$name locale charmap 2>&1)
    [ "$got" == "$charset" ] || { echo "$name made in $folder does not load: locale charmap says \"$got\""; exit 1; }
done
