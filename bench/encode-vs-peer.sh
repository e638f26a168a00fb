# Shared by the encode benchmarks that time one of our encode commands against the
# peer tool that drives the same codec library; sourced, not run.
#
# The caller sets two arrays before `compare_with_peer`, each with the word INPUT where
# the WAV file goes:
#   ours=(sonvarek … encode-X … --output DIR INPUT)
#   theirs=(peer … INPUT FILE)
# and names the files each writes. Times are the best of five alternating rounds (the
# machine may be shared); CPU time shows what contention does to the wall time. Peak
# memory is measured on a 5-minute and a 60-minute file: it should not grow with length.

# Our program: the one given, else a Release build in build/release.
sonvarek_binary() {
  if [[ -n ${1:-} ]]; then
    echo "$1"
    return
  fi
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSONVAREK_BUILD_TESTS=OFF >/dev/null
  cmake --build build/release -j"$(nproc)" --target sonvarek >/dev/null
  echo build/release/src/app/sonvarek
}

# Music-like load: pink noise under a tone, different in each channel.
make_wav() { sox -n -r 44100 -c 2 -b 16 "$1" synth "$2" pinknoise synth "$2" sine mix 440 gain -6; }

# bind_input WAV ARRAY: sets `command` to the array with INPUT replaced by the WAV file.
bind_input() {
  local input=$1 word
  local -n words=$2
  command=()
  for word in "${words[@]}"; do
    if [[ $word == INPUT ]]; then command+=("$input"); else command+=("$word"); fi
  done
}
measure() { /usr/bin/time -f '%e %U' "$@" 2>&1 >/dev/null | tail -n1; }
memory() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n1; }
best() { sort -n | head -n1; }
ratio() { echo "$1 / $2" | bc -l; }

# compare_with_peer LABEL TARGET SHORT_WAV LONG_WAV OUR_FILE PEER_FILE
# TARGET is the largest wall-time ratio we accept, for the verdict line.
compare_with_peer() {
  local label=$1 target=$2 short=$3 long=$4 our_file=$5 peer_file=$6
  bind_input "$short" ours
  local our_short=("${command[@]}")
  bind_input "$long" ours
  local our_long=("${command[@]}")
  bind_input "$short" theirs
  local peer_short=("${command[@]}")
  bind_input "$long" theirs
  local peer_long_command=("${command[@]}")
  "${our_short[@]}" >/dev/null 2>&1 || { echo "our encoder failed on $short" >&2; return 1; }
  "${peer_short[@]}" >/dev/null 2>&1 || { echo "the peer failed on $short" >&2; return 1; }
  local mine=() peer=() round
  for round in 1 2 3 4 5; do
    mine+=("$(measure "${our_short[@]}")")
    peer+=("$(measure "${peer_short[@]}")")
  done
  local mine_wall peer_wall mine_cpu peer_cpu wall_ratio
  mine_wall=$(printf '%s\n' "${mine[@]}" | cut -d' ' -f1 | best)
  peer_wall=$(printf '%s\n' "${peer[@]}" | cut -d' ' -f1 | best)
  mine_cpu=$(printf '%s\n' "${mine[@]}" | cut -d' ' -f2 | best)
  peer_cpu=$(printf '%s\n' "${peer[@]}" | cut -d' ' -f2 | best)
  wall_ratio=$(ratio "$mine_wall" "$peer_wall")
  printf '%s, 5 min WAV: wall sonvarek %.2f s, %s %.2f s, ratio %.3f; user CPU %.2f s vs %.2f s, ratio %.3f (best of 5)\n' \
    "$label" "$mine_wall" "${theirs[0]}" "$peer_wall" "$wall_ratio" "$mine_cpu" "$peer_cpu" \
    "$(ratio "$mine_cpu" "$peer_cpu")"
  printf 'file sizes: sonvarek %d bytes, %s %d bytes\n' "$(stat -c %s "$our_file")" "${theirs[0]}" \
    "$(stat -c %s "$peer_file")"
  local mem_short mem_long peer_long
  mem_short=$(memory "${our_short[@]}")
  mem_long=$(memory "${our_long[@]}")
  peer_long=$(memory "${peer_long_command[@]}")
  printf 'peak memory of sonvarek: 5 min %d KB, 60 min %d KB (%s, 60 min: %d KB)\n' \
    "$mem_short" "$mem_long" "${theirs[0]}" "$peer_long"
  if (($(echo "$wall_ratio <= $target" | bc -l))); then
    printf 'target: wall ratio at most %s: met\n' "$target"
  else
    printf 'target: wall ratio at most %s: NOT met\n' "$target"
  fi
}
