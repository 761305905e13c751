# shellcheck shell=bash
# The window-manager tests' measure of where windows are, in whole pixels.

# Whether two positions lie within 2 pixels of each other: odd sizes halve
# unevenly, and a compositor may place a window on half a pixel.
near() { [ $(( $1 > $2 ? $1 - $2 : $2 - $1 )) -le 2 ]; }

# Whether every argument is a whole number: anything else would stop the
# shell's arithmetic without failing the test.
whole_numbers() {
    local value
    for value in "$@"; do
        [[ "$value" =~ ^-?[0-9]+$ ]] || return 1
    done
}

# Whether the rectangle X Y WIDTH HEIGHT in the first four arguments is
# centred over the one in the last four.
centred_over() {
    near $((2 * $1 + $3)) $((2 * $5 + $7)) && near $((2 * $2 + $4)) $((2 * $6 + $8))
}
