# Shared by scripts/play and bench/idle_table (sourced, not run): builds the client and its peers
# into a build tree and starts them on 127.0.0.1. Every process started here is remembered by its
# pid and stopped by it when the calling script ends, also on failure; none inherits fd 9 (the
# caller's lock on its log folder).

# The pids to stop at the end, in the order they were started.
QUBO_PEER_PIDS=()

# Stops the last started first (the client before the hall, the hall before its peers).
qubo_stop_peers() {
  local pid i reversed=()
  for ((i = ${#QUBO_PEER_PIDS[@]} - 1; i >= 0; i--)); do
    reversed+=("${QUBO_PEER_PIDS[i]}")
  done
  for pid in "${reversed[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    # Up to 5 s for each to go, then KILL for the one that still runs.
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  QUBO_PEER_PIDS=()
}

# qubo_build_play <tree> <build type>: the client, its program and hall folders and the three peers.
# Two runs started together build one after the other: two builds at once in one tree spoil it.
qubo_build_play() {
  mkdir -p "$1"
  (
    flock 8
    cmake -S . -B "$1" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE="$2" >/dev/null 8>&-
    cmake --build "$1" -j "${QUBO_JOBS:-$(nproc)}" --target qubo_program qubo_game_server \
      qubo_http_peer qubo_test_hall 8>&-
  ) 8>"$1/.build.lock"
}

# qubo_wait_file <file> <seconds>: waits for a non-empty file; false on time-out.
qubo_wait_file() {
  local i
  for i in $(seq $(($2 * 10))); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "time-out waiting for $1" >&2
  return 1
}

# qubo_write_install_record <tree> <work folder>: the platform's install record (kbrt.ini, [SYSTEM]
# ExePath) in a system folder of the work folder's own, naming a hall program in the build tree's
# hall folder, so the client finds the players' portraits there; exports QUBO_SYSTEM_DIR for the
# processes started after it.
qubo_write_install_record() {
  local hall
  hall=$(realpath "$1/hall")
  export QUBO_SYSTEM_DIR="$2/system/"
  mkdir -p "$QUBO_SYSTEM_DIR"
  printf '[SYSTEM]\nExePath=%s/qubo_hall\n' "$hall" >"$QUBO_SYSTEM_DIR/kbrt.ini"
}

# qubo_start_peers <tree> <work folder> [log folder]: the install record (above), the game server
# with its script (and the words of the QUBO_SERVER_TABLE array, if set: a round table and its pace)
# and the HTTP peer with the notice and the notice pane's page (advert.htm, at the path the client
# asks for game 3), each on a port the system picks; sets QUBO_SERVER_PORT and
# QUBO_HTTP_PORT. Their output goes to server.log and http.log in the log folder (the work folder
# unless given).
qubo_start_peers() {
  local tree=$1 work=$2 logs=${3:-$2} here
  here=$(dirname "${BASH_SOURCE[0]}")
  qubo_write_install_record "$tree" "$work"
  "$tree/tools/qubo_game_server" --portfile "$work/server.port" --script "$here/game_server.rules" \
    --seconds 86400 ${QUBO_SERVER_TABLE[@]+"${QUBO_SERVER_TABLE[@]}"} >"$logs/server.log" 2>&1 9>&- &
  QUBO_PEER_PIDS+=($!)
  # The notice as the web host keeps it: GBK text behind "<notify>", for game 3 (the test hall's).
  iconv -f UTF-8 -t GBK "$here/notify.txt" >"$work/notify.txt"
  "$tree/tools/qubo_http_peer" --portfile "$work/http.port" --seconds 86400 \
    "//notify/game/3.txt=$work/notify.txt" "/notify/game/3.txt=$work/notify.txt" \
    "/advert/window/3/kw.htm=$here/advert.htm" >"$logs/http.log" 2>&1 9>&- &
  QUBO_PEER_PIDS+=($!)
  qubo_wait_file "$work/server.port" 20
  qubo_wait_file "$work/http.port" 20
  QUBO_SERVER_PORT=$(head -n 1 "$work/server.port")
  QUBO_HTTP_PORT=$(head -n 1 "$work/http.port")
}

# qubo_start_hall <tree> <work folder> <seconds> [log folder]: the test hall, which starts the
# client with its command line, seated at chair QUBO_HALL_CHAIR when set (a round table's own chair,
# see qubo_table_chair), else 0; its output goes to hall.log in the log folder (the work folder
# unless given); sets QUBO_HALL_PID (also remembered for the stop).
qubo_start_hall() {
  local tree=$1 logs=${4:-$2}
  # The log is there before the hall starts: whoever follows it (scripts/play's tail) may look
  # before the background start has opened it.
  : >"$logs/hall.log"
  "$tree/tools/qubo_test_hall" --client "$(realpath "$tree/program/qubo_client")" --port "$QUBO_SERVER_PORT" \
    --notice "127.0.0.1:$QUBO_HTTP_PORT" --advert "127.0.0.1:$QUBO_HTTP_PORT" --seconds "$3" \
    ${QUBO_HALL_CHAIR:+--chair "$QUBO_HALL_CHAIR"} \
    >>"$logs/hall.log" 2>&1 9>&- &
  QUBO_HALL_PID=$!
  QUBO_PEER_PIDS+=("$QUBO_HALL_PID")
}

# qubo_table_chair <round script>: the chair its "own" line gives the client (0 without one).
qubo_table_chair() {
  awk '$1 == "own" { print $2; found = 1; exit } END { if (!found) print 0 }' "$1"
}

# qubo_find_client <seconds>: the client the hall started (its child), remembered for the stop;
# sets QUBO_CLIENT_PID. False when none appears in time.
qubo_find_client() {
  local i
  for i in $(seq $(($1 * 10))); do
    QUBO_CLIENT_PID=$(pgrep -P "$QUBO_HALL_PID" | head -n 1 || true)
    if [ -n "$QUBO_CLIENT_PID" ]; then
      QUBO_PEER_PIDS+=("$QUBO_CLIENT_PID")
      return 0
    fi
    sleep 0.1
  done
  return 1
}
