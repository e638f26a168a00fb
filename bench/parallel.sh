# shellcheck shell=bash
# Shared by the benchmarks of jobs run side by side (bench/parallel-encode-mp3,
# bench/parallel-rip); sourced, not run.

# The build folder: the first argument, else $BUILD_DIR, else a Release build made in
# build/release. Sets `build` and `sonvarek`.
use_build() {
  build=${1:-${BUILD_DIR:-}}
  if [[ -z $build ]]; then
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSONVAREK_BUILD_TESTS=OFF -DSONVAREK_BUILD_GUI=OFF >/dev/null
    cmake --build build/release -j"$(nproc)" --target sonvarek >/dev/null
    build=build/release
  fi
  sonvarek="$build/src/app/sonvarek"
  [[ -x $sonvarek ]] || { echo "no $sonvarek: build the sonvarek target first" >&2; exit 1; }
}

# Music-like load: pink noise under a tone, different in each channel.
noise_and_tone() {  # file seconds frequency [sox output options before the file]
  sox -n -r 44100 -c 2 -b 16 "${@:4}" "$1" synth "$2" pinknoise synth "$2" sine mix "$3" gain -6
}

# "WALL PEAK_KB CPU" of one run of "$@" (seconds, KB, user plus system seconds), its output
# dropped; a failed run stops the benchmark, since its time would be the time of a refusal.
timed() {
  local report
  report=$(mktemp)
  if ! /usr/bin/time -o "$report" -f '%e %M %U %S' "$@" >/dev/null 2>&1; then
    echo "failed: $*" >&2
    exit 1
  fi
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$report"
  rm -f "$report"
}

# column N of "$@" (lines of timed), one value a line
column() {
  local n=$1
  shift
  printf '%s\n' "$@" | cut -d' ' -f"$n"
}

# How many cores a run kept busy: its CPU seconds over its wall seconds; below the count
# asked for when other work on the machine took the rest.
cores_busy() { ratio "$2" "$1"; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n1; }
smallest() { sort -g | head -n1; }
ratio() { echo "($1) / ($2)" | bc -l; }

# "met" or "NOT met" for a ratio against the largest one accepted.
verdict() { if (($(echo "($1) <= ($2)" | bc -l))); then echo met; else echo "NOT met"; fi; }
