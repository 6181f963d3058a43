#!/bin/bash
# Instruction counts per iteration of a few frame image cases, under callgrind.
# Valgrind reports a processor without AVX-512, so the blur takes its AVX2
# path and OpenCV its own AVX2 code. libc's memcpy/memmove are left out of the
# counts: they copy with rep movsb, which callgrind counts byte by byte.
# Usage: bench/callgrind_frameimage.sh build/bench/bench_frameimage
set -euo pipefail
bench=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

total() { # function pattern, benchmark name, iterations
    VEXA_BENCH_ITERATIONS=$3 valgrind --tool=callgrind --callgrind-out-file="$work/out" \
        --toggle-collect="*$1*" "$bench" --benchmark_filter="^$2/iterations:" > /dev/null 2>&1
    callgrind_annotate "$work/out" 2> /dev/null | awk '
        /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
        /__mem(cpy|move)/ { gsub(",", "", $1); copy += $1 }
        END { printf "%.0f", total - copy }'
}

# Steady state: the first iteration builds the kernel and fills the caches,
# so take the difference between n + 1 iterations and one.
count() { # function pattern, benchmark name, n
    if [ "$3" -eq 1 ]; then
        total "$1" "$2" 1
    else
        echo $((($(total "$1" "$2" $(($3 + 1))) - $(total "$1" "$2" 1)) / $3))
    fi
}

printf '%-28s %12s %12s %12s %12s %12s\n' case reference ours cached "cv 1ch" "cv 3ch"
for size in 209x30 779x235; do
    for setting in pen4/blur3 pen14/blur1 pen14/blur9; do
        base="frame/$size/$setting"
        printf '%-28s %12s %12s %12s %12s %12s\n' "$base" "$(count frameReference "$base/ref" 1)" \
            "$(count frameOurs "$base/ours" 10)" "$(count frameCached "$base/cached" 10)" "-" "$(count frameOpenCv "$base/cv3" 5)"
        base="blur/$size/$setting"
        printf '%-28s %12s %12s %12s %12s %12s\n' "$base" "$(count blurReference "$base/ref" 1)" \
            "$(count blurOurs "$base/ours" 10)" "-" "$(count blurOpenCv "$base/cv1" 5)" "$(count blurOpenCv "$base/cv3" 5)"
    done
    for blur in 1 3 9; do
        base="grey/$size/random/blur$blur"
        printf '%-28s %12s %12s %12s %12s %12s\n' "$base" "$(count blurReference "$base/ref" 1)" \
            "$(count blurOurs "$base/ours" 10)" "-" "$(count blurOpenCv "$base/cv1" 5)" "$(count blurOpenCv "$base/cv3" 5)"
    done
done
