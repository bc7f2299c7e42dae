#!/usr/bin/env bash
# Two games on one local network, end to end: two network namespaces joined by a veth pair (private
# addresses, a broadcast route in each), one headless game with multiplayer on in each, each riding a
# short script. Checked from their logs and traces:
#   - each logs the other's uid as joined, and the other's frames keep arriving (the count grows);
#   - each receives the other rider where the other's own trace put it at the time it was sent;
#   - the other rider has a body in the entity index and leaves ski tracks, and its name was shown;
#   - a's piste map marks the other rider on the screen and lists it in the room's table of players;
#   - the storm: a hostile neighbour (FLOODER, from b's namespace) floods a for 30 s with truncated,
#     oversized, huge-count, forged-uid, forged-source and non-finite datagrams while both ride on; a
#     keeps its session with b (no time-out, b's frames keep arriving), stays up, logs its warnings
#     about bad datagrams within their budget, keeps its memory within 64 MB of where it was, and
#     raises the flooder's snowballs only within a client's budget; its frame rate, calm and flooded, is measured from its trace and printed, not asserted;
#   - a clean exit of one gives "<name> left multiplayer" on the other;
#   - a SIGKILL of one gives "<name> timed out" on the other after 20 to 22 s.
# Needs the privilege to make network namespaces; without it the test says so and is skipped (77).
#
# usage: multiplayer_netns_test.sh ZUVELLA OUTPUT_DIR [FLOODER]
# MP_WINDOW (default 160x120) sets the windows' size; MP_SHOT=N:FILE writes game a's frame N as a PNG
# (default: the piste map a opens, to OUTPUT_DIR/map.png);
# MP_STORM_RATE (default 3000) the flooder's datagrams a second. Without FLOODER there is no storm.
set -u
game=$1
out=$2
flooder=${3:-}
tag=zuvmp$$
ns_a=${tag}a
ns_b=${tag}b
rm -rf "$out"
mkdir -p "$out"

fail() {
    echo "FAIL: $*"
    exit 1
}

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    ip netns del "$ns_a" 2>/dev/null
    ip netns del "$ns_b" 2>/dev/null
}
trap cleanup EXIT

if ! ip netns add "$ns_a" 2>/dev/null || ! ip netns add "$ns_b" 2>/dev/null; then
    echo "SKIP: network namespaces cannot be made here (needs root or CAP_NET_ADMIN)"
    exit 77
fi
ip link add "${tag}x" type veth peer name "${tag}y" || fail "no veth pair"
ip link set "${tag}x" netns "$ns_a"
ip link set "${tag}y" netns "$ns_b"
for side in "a ${tag}x 10.77.0.1" "b ${tag}y 10.77.0.2"; do
    set -- $side
    ns=${tag}$1
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$3/24" broadcast 10.77.0.255 dev "$2"
    ip -n "$ns" link set "$2" up
    ip -n "$ns" route add 255.255.255.255/32 dev "$2"
done
# The flooder's own address beside b's.
ip -n "$ns_b" addr add 10.77.0.3/24 broadcast 10.77.0.255 dev "${tag}y"

# A player who has chosen the sport and starts on the Firnhorn; the menu closes, the rider pushes off.
cat > "$out/ride.txt" <<'EOF'
1 pad attach
30 play
40 axis leftx 1
45 axis leftx 0
48 axis leftx -1
54 axis leftx 0
60 axis leftx 1
65 axis leftx 0
68 axis leftx -1
74 axis leftx 0
EOF
# The other rider leans to one side after its pushes, so the two part ways.
{ cat "$out/ride.txt"; echo "80 axis leftx 0.5"; } > "$out/ride_aside.txt"
# a first opens the piste map from the title (the right shoulder button), looks at it while the other
# rider joins the room, then rides the same way 570 frames later.
map_shot=540
{ printf '%s\n' "1 pad attach" "300 button rightshoulder down" "303 button rightshoulder up"
  awk 'NR > 1 { $1 += 570; print }' "$out/ride.txt"; } > "$out/ride_map.txt"

# start_game NAME NAMESPACE INTERFACE FRAMES RIDE [OPTIONS...]: a game in the background riding the
# script $out/RIDE.txt, its log in $out/NAME.log.
start_game() {
    local name=$1 ns=$2 iface=$3 frames=$4 ride=$5
    local prefs="$out/$name/xdg/brenholt/zuvella"
    mkdir -p "$prefs"
    printf 'start_location:firnhorn\nis_sport_selected:1\nplayer_sport:1\n' > "$prefs/brenholt_preferences_local.json"
    ip netns exec "$ns" env ZUV_NET_INTERFACE="$iface" XDG_DATA_HOME="$out/$name/xdg" SDL_VIDEODRIVER=offscreen \
        SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
        "$game" --multiplayer --frames "$frames" --fixed-step 0.0166667 --window "${MP_WINDOW:-160x120}" \
        --script "$out/$ride.txt" --trace "$out/$name.tsv" "${@:6}" > "$out/$name.log" 2>&1 &
    pids+=($!)
    last_pid=$!
}

# own_uid LOG: the uid the game took in its room.
own_uid() {
    grep -m1 -o 'Multiplayer room [0-9]* as [0-9]*' "$1" | awk '{print $5}'
}

# wait_for LOG PATTERN SECONDS: true once the pattern shows in the log.
wait_for() {
    local i
    for ((i = 0; i < $3 * 10; ++i)); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# joined_name LOG FIRST: the name in the first join text of the log from line FIRST on (its first
# word). A game's name may change once its local player signs in, so it is read where it is shown.
joined_name() {
    sed -n "$2,\$p" "$1" | grep -v 'Client joined multiplayer' | grep -m1 '(i) .* joined ' | awk '{print $3}'
}

# cpu_ticks PID: the processor time the process has used, in clock ticks.
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# thread_ticks PID: each named thread of the process with the processor time it has used, in clock
# ticks, one "name total in-kernel" a line (threads of one name summed).
thread_ticks() {
    local t
    for t in /proc/$1/task/*; do
        echo "$(cat "$t/comm" 2>/dev/null) $(awk '{print $14 + $15, $15}' "$t/stat" 2>/dev/null)"
    done | awk 'NF == 3 {sum[$1] += $2; sys[$1] += $3} END {for (n in sum) print n, sum[n], sys[n]}' | sort
}

# frames_of LOG UID: the newest count of frames received from UID.
frames_of() {
    grep "Remote player $2 at" "$1" | tail -1 | awk '{for (i = 1; i <= NF; ++i) if ($i == "frames") print $(i + 1)}'
}

# near_trace LOG UID TRACE: every position of UID received by the logging game lies within 1.5 m
# (horizontally) of where the other game's own trace put its rider at the time the frame was sent. The
# trace's times are rounded, so the rows within a frame of that time are all candidates: at a warp the
# nearest row can be the one after the jump.
near_trace() {
    grep "Remote player $2 at" "$1" |
        awk '{for (i = 1; i <= NF; ++i) { if ($i == "received") { x = $(i + 1); y = $(i + 2) } if ($i == "sent") t = $(i + 1) }
              print t, x, y}' > "$out/remote_$2.txt"
    [ -s "$out/remote_$2.txt" ] || return 1
    awk 'NR == FNR { if (FNR > 1) { tt[n] = $2; tx[n] = $3; ty[n] = $4; ++n } next }
         { best = -1; nearest = -1
           for (k = 0; k < n; ++k) {
               dt = ($1 - tt[k]) ^ 2
               if (nearest < 0 || dt < nearestdt) { nearest = k; nearestdt = dt }
               if (dt > 0.02 ^ 2) continue
               e = sqrt(($2 - tx[k]) ^ 2 + ($3 - ty[k]) ^ 2)
               if (best < 0 || e < beste) { best = k; beste = e } }
           if (best < 0) { best = nearest; beste = sqrt(($2 - tx[best]) ^ 2 + ($3 - ty[best]) ^ 2) }
           if (beste > 1.5) { print "sent at", $1, "received at", $2, $3, "but traced at", tx[best], ty[best]; bad = 1 } }
         END { exit bad }' "$3" "$out/remote_$2.txt"
}

start_game a "$ns_a" "${tag}x" 100000 ride_map --frame-stats --screenshot "${MP_SHOT:-$map_shot:$out/map.png}"
pid_a=$last_pid
start_game b "$ns_b" "${tag}y" 100000 ride_aside
pid_b=$last_pid

wait_for "$out/a.log" 'Multiplayer room' 300 || fail "a never joined a room"
wait_for "$out/b.log" 'Multiplayer room' 300 || fail "b never joined a room"
uid_a=$(own_uid "$out/a.log")
uid_b=$(own_uid "$out/b.log")
echo "uids: a $uid_a, b $uid_b"
wait_for "$out/a.log" "Client joined multiplayer: $uid_b" 30 || fail "a never saw b join"
wait_for "$out/b.log" "Client joined multiplayer: $uid_a" 30 || fail "b never saw a join"
wait_for "$out/a.log" "Remote player $uid_b at" 120 || fail "a shows no rider of b"
first=$(frames_of "$out/a.log" "$uid_b")
second=$first
for ((i = 0; i < 600 && second <= first; ++i)); do
    sleep 0.2
    second=$(frames_of "$out/a.log" "$uid_b")
done
[ "${second:-0}" -gt "${first:-0}" ] || fail "b's frames stopped arriving at a ($first, then $second)"
echo "frames of b at a: $first, then $second"

# b's rider is part of a's world: a body in a's entity index (what collisions and snowballs ask) and
# ski tracks stamped into a's snow; its name came with the joined line.
seen=$(grep "Remote player $uid_b at" "$out/a.log" | tail -1)
echo "$seen" | grep -q ' proxies [1-9]' || fail "a has no body of b's rider: $seen"
tracks=$(echo "$seen" | awk '{for (i = 1; i <= NF; ++i) if ($i == "tracks") print $(i + 1)}')
[ "${tracks:-0}" -gt 0 ] || fail "a stamped no ski tracks of b's rider: $seen"
# The name comes with b's first username message (on joining, then every 192 frames).
for ((i = 0; i < 1200; ++i)); do
    joined=$(grep -v 'Client joined' "$out/a.log" | grep -m1 '(i) .* joined ' | sed 's/.*(i) //; s/  \[.*//')
    [ -n "$joined" ] && break
    sleep 0.1
done
[ -n "$joined" ] || fail "a never showed b's name joining"
echo "b's rider at a: \"$joined\", tracks $tracks"

# a's piste map marks b's rider on the screen and lists b (its name cut to ten bytes) in the room's table.
name_b=${joined%% *}
wait_for "$out/a.log" "Map shows player $uid_b at" 60 || fail "a's map never marked b's rider"
marker=$(grep "Map shows player $uid_b at" "$out/a.log" | tail -1)
echo "$marker" | awk '{for (i = 1; i <= NF; ++i) if ($i == "at") { x = $(i + 1); y = $(i + 2) }
                       exit !(x >= 0 && x <= 1 && y >= 0 && y <= 1)}' || fail "b's marker is off a's map: $marker"
wait_for "$out/a.log" "Map lists the room's players:.*\[${name_b:0:10}" 60 || fail "a's map never listed b"
echo "a's map: $(echo "$marker" | sed 's/.*(i) //; s/  \[.*//'); $(grep "Map lists the room's players" "$out/a.log" |
    tail -1 | sed 's/.*(i) //; s/  \[[^]]*\]$//')"
# The world stands still under the menu, and so does a's trace: a rides on once its map is closed.
rows=$(wc -l < "$out/a.tsv")
for ((i = 0; i < 120; ++i)); do
    sleep 1
    now=$(wc -l < "$out/a.tsv")
    [ "$now" -gt "$rows" ] && break
    rows=$now
done
[ "$now" -gt "$rows" ] || fail "a did not ride on after closing its map"

# storm: the flood and its checks (see the top).
storm() {
    local room at rate=${MP_STORM_RATE:-3000} t0 t1 t2 n0 n1 n2 c0 c1 c2 f1 f2 rss0 peak rss w0 w1 warnings fpid thrown
    room=$(grep -m1 -o 'Multiplayer room [0-9]*' "$out/a.log" | awk '{print $3}')
    # A point on the mountain: where a's rider started.
    at=$(awk -F'\t' 'NR == 2 {print $3, $4, $5}' "$out/a.tsv")
    # The trace has one line a frame: its growth over wall time is the frame rate. On a shared machine
    # that follows the machine's load as much as the game's work, so the processor time a's threads
    # spend a frame is measured too.
    t0=$(date +%s.%N)
    n0=$(wc -l < "$out/a.tsv")
    c0=$(cpu_ticks "$pid_a")
    sleep 8
    t1=$(date +%s.%N)
    n1=$(wc -l < "$out/a.tsv")
    c1=$(cpu_ticks "$pid_a")
    f1=$(frames_of "$out/a.log" "$uid_b")
    rss0=$(awk '/VmRSS/ {print $2}' "/proc/$pid_a/status")
    thread_ticks "$pid_a" > "$out/threads_before.txt"
    w0=$(wc -l < "$out/a.log")
    ip netns exec "$ns_b" "$flooder" 10.77.0.1 10.77.0.2 10.77.0.3 "$room" "$uid_a" "$uid_b" $at 30 "$rate" \
        > "$out/flooder.txt" 2>&1 &
    fpid=$!
    pids+=($fpid)
    peak=$rss0
    while kill -0 "$fpid" 2>/dev/null; do
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid_a/status" 2>/dev/null)
        [ -n "$rss" ] || fail "a died in the storm"
        [ "$rss" -gt "$peak" ] && peak=$rss
        sleep 1
    done
    wait "$fpid" || fail "the flooder failed: $(cat "$out/flooder.txt")"
    t2=$(date +%s.%N)
    n2=$(wc -l < "$out/a.tsv")
    c2=$(cpu_ticks "$pid_a")
    thread_ticks "$pid_a" > "$out/threads_after.txt"
    f2=$(frames_of "$out/a.log" "$uid_b")
    w1=$(wc -l < "$out/a.log")
    cat "$out/flooder.txt"
    kill -0 "$pid_a" 2>/dev/null || fail "a did not survive the storm"
    # Only b can leave or time out here: the flooder keeps joining, its forged announces never join.
    ! sed -n "$((w0 + 1)),\$p" "$out/a.log" | grep -q 'timed out\|left multiplayer' || fail "a lost b in the storm"
    [ "${f2:-0}" -gt "${f1:-0}" ] || fail "b's frames stopped arriving at a in the storm ($f1, then $f2)"
    echo "frames of b at a in the storm: $f1, then $f2"
    # Bad datagrams are warned about at most 32 times a second; other warnings are rare.
    warnings=$(sed -n "$((w0 + 1)),${w1}p" "$out/a.log" | grep -c '(w)')
    echo "a's warnings in the storm: $warnings"
    [ "$warnings" -le $((40 * 31)) ] || fail "a logged $warnings warnings in 30 s"
    # Memory: the inbox, the tables and the gate are bounded, so the flood leaves a's memory where it was.
    echo "a's memory: $((rss0 / 1024)) MB before the storm, at most $((peak / 1024)) MB in it"
    [ "$peak" -le $((rss0 + 64 * 1024)) ] || fail "a's memory grew from $rss0 kB to $peak kB in the storm"
    # The flooder sends 48 new snowballs (and as many ramps and slaps) in each of its frames: a
    # client's budget is 6 at once and one a second after; the ramps draw on the same budget.
    thrown=$(sed -n "$((w0 + 1)),\$p" "$out/a.log" | grep -c 'Added bullet')
    echo "snowballs of the flooder raised in a: $thrown"
    [ "$thrown" -ge 6 ] && [ "$thrown" -le $((6 + 32)) ] || fail "a raised $thrown of the flooder's throws"
    awk -v a="$n0" -v b="$n1" -v c="$n2" -v t0="$t0" -v t1="$t1" -v t2="$t2" -v c0="$c0" -v c1="$c1" -v c2="$c2" \
        -v hz="$(getconf CLK_TCK)" 'BEGIN {
        calm = (b - a) / (t1 - t0); flooded = (c - b) / (t2 - t1); change = calm > 0 ? 100 * (flooded - calm) / calm : 0
        printf "frame rate of a: calm %.1f/s, flooded %.1f/s (%+.0f %%)\n", calm, flooded, change
        cc = b > a ? 1000 * (c1 - c0) / hz / (b - a) : 0; cf = c > b ? 1000 * (c2 - c1) / hz / (c - b) : 0
        printf "processor time of a per frame: calm %.0f ms, flooded %.0f ms (%+.0f %%)\n", cc, cf, (cc > 0 ? 100 * (cf - cc) / cc : 0) }'
    # The room's listener threads: what the flood cost them (printed, not asserted).
    awk -v hz="$(getconf CLK_TCK)" 'NR == FNR { before[$1] = $2; before_sys[$1] = $3; next }
        $1 == "internal_room" || $1 == "clients_unrelia" || $1 == "udp_async" {
            line = line sprintf("%s %.2f s (%.2f s in the kernel), ", $1, ($2 - before[$1]) / hz, ($3 - before_sys[$1]) / hz) }
        END { sub(/, $/, "", line); print "processor time of the listener threads of a in the storm: " line }' \
        "$out/threads_before.txt" "$out/threads_after.txt"
    echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
}
[ -z "$flooder" ] || storm

# b quits: a is told it left.
kill -TERM "$pid_b"
wait "$pid_b"
# By its own name: a name forged for b in the storm must not have stuck to it.
wait_for "$out/a.log" "$name_b left multiplayer" 30 || fail "a was not told that b ($name_b) left"
grep "$name_b left multiplayer" "$out/a.log" | head -1
near_trace "$out/a.log" "$uid_b" "$out/b.tsv" || fail "a showed b away from b's own trace"
near_trace "$out/b.log" "$uid_a" "$out/a.tsv" || fail "b showed a away from a's own trace"

# A second b is killed: a times it out 20 to 22 s later.
start_game c "$ns_b" "${tag}y" 100000 ride_aside
pid_c=$last_pid
wait_for "$out/c.log" 'Multiplayer room' 300 || fail "c never joined a room"
uid_c=$(own_uid "$out/c.log")
wait_for "$out/a.log" "Client joined multiplayer: $uid_c" 30 || fail "a never saw c join"
joined_at=$(grep -n -m1 "Client joined multiplayer: $uid_c" "$out/a.log" | cut -d: -f1)
wait_for "$out/a.log" "Remote player $uid_c at" 120 || fail "a shows no rider of c"
# Its name comes with its first username message (on joining, then every 192 frames).
for ((i = 0; i < 600; ++i)); do
    name_c=$(joined_name "$out/a.log" "$joined_at")
    [ -n "$name_c" ] && break
    sleep 0.1
done
[ -n "$name_c" ] || fail "a never learnt c's name"
kill -9 "$pid_c"
killed=$(date +%s.%N)
wait_for "$out/a.log" "$name_c timed out" 30 || fail "a never timed c out"
took=$(awk -v now="$(date +%s.%N)" -v then="$killed" 'BEGIN { printf "%.1f", now - then }')
grep "$name_c timed out" "$out/a.log" | head -1
echo "timed out after $took s"
awk -v t="$took" 'BEGIN { exit !(t >= 19.5 && t <= 22.5) }' || fail "the time-out took $took s, not 20 to 22"
# a quits cleanly and tells its frame times over the whole run.
kill -TERM "$pid_a"
wait "$pid_a" || fail "a did not quit cleanly"
grep '^frame stats: \(frames\|median\)' "$out/a.log"
echo "PASS"
