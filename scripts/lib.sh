# Shell helpers shared by the scripts and the Wine wrapper. Source it; it
# defines functions only. The build helpers need PV_ROOT, the source tree.

# start_xvfb [WxHxD]: starts an Xvfb on a free display number and waits until
# it accepts clients; sets DISPLAY and XVFB_PID. Xvfb picks the number itself
# (-displayfd), so parallel callers never race for one. -noreset: by default
# an X server resets whenever its last client disconnects and drops the
# connections that arrive meanwhile, so tests that each open and close a
# display would now and then find no server.
start_xvfb() {
    _pv_fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1:-1920x1080x24}" -nolisten tcp -noreset 3>"$_pv_fd_file" \
        >/dev/null 2>&1 &
    XVFB_PID=$!
    _pv_i=0
    while ! grep -q '^[0-9][0-9]*$' "$_pv_fd_file" 2>/dev/null; do
        _pv_i=$((_pv_i + 1))
        if [ $_pv_i -gt 200 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
            echo "could not start Xvfb" >&2
            rm -f "$_pv_fd_file"
            return 1
        fi
        sleep 0.05
    done
    DISPLAY=":$(cat "$_pv_fd_file")"
    export DISPLAY
    rm -f "$_pv_fd_file"
}

# --- Saying what happens ----------------------------------------------------
#
# A phase is announced as it starts ("== building the Windows tree"), details
# are indented. On a terminal the tools show their own progress (ninja's
# [n/m] line); otherwise (CI, a pipe, a file) their output goes to a log under
# build/logs and a line a minute says how far they are, so that a log stays
# short and no stretch is silent. A failure shows the end of what the failed
# command printed and where the whole of it is.

pv_phase() { echo "== $*"; }

pv_is_terminal() { [ -t 1 ]; }

# pv_duration SECONDS: "42 s", "3 min", "3 min 5 s".
pv_duration() {
    if [ "$1" -lt 60 ]; then
        echo "$1 s"
    elif [ $(($1 % 60)) -eq 0 ]; then
        echo "$(($1 / 60)) min"
    else
        echo "$(($1 / 60)) min $(($1 % 60)) s"
    fi
}

pv_since() { pv_duration $(($(date +%s) - $1)); }

# pv_heartbeat_start SECONDS COMMAND...: runs the command every that many
# seconds in the background, with the seconds since the start as its last
# argument, until pv_heartbeat_stop or until the calling shell has ended,
# even unreaped (a background job ignores ^C, so an interrupted script cannot
# stop it). The sleeps write nowhere, so that one left behind holds no pipe
# of the caller open.
pv_heartbeat_start() {
    _pv_every=$1
    shift
    (
        _pv_start=$(date +%s)
        _pv_next=$_pv_every
        while _pv_state=$(ps -o stat= -p $$ | tr -d " ") && [ "${_pv_state#Z}" = "$_pv_state" ]; do
            sleep 5 >/dev/null 2>&1
            _pv_elapsed=$(($(date +%s) - _pv_start))
            if [ "$_pv_elapsed" -ge "$_pv_next" ]; then
                _pv_next=$((_pv_next + _pv_every))
                "$@" "$_pv_elapsed"
            fi
        done
    ) &
    PV_HEARTBEAT_PID=$!
}

pv_heartbeat_stop() {
    if [ -n "${PV_HEARTBEAT_PID:-}" ]; then
        kill "$PV_HEARTBEAT_PID" 2>/dev/null
        wait "$PV_HEARTBEAT_PID" 2>/dev/null
        PV_HEARTBEAT_PID=
    fi
    return 0
}

# pv_show_failure LOG: the end of a failed command's output. Where ninja
# names a failed step, from there (the command and the compiler's messages);
# else the last lines, which is where cmake, apt-get and the rest say why.
pv_show_failure() {
    echo "   ---- the end of its output (all of it: $1)"
    if grep -q '^FAILED: ' "$1"; then
        sed -n '/^FAILED: /,$p' "$1" | head -n 60
    else
        tail -n 30 "$1"
    fi
    echo "   ----"
}

# pv_logged LOG HEARTBEAT COMMAND...: runs the command with all its output in
# LOG, and the heartbeat command (pv_say_elapsed, say) once a minute; on
# failure shows the end of the log.
pv_logged() {
    _pv_log=$1
    pv_heartbeat_start 60 "$2"
    shift 2
    mkdir -p "$(dirname "$_pv_log")"
    "$@" >"$_pv_log" 2>&1 </dev/null
    _pv_status=$?
    pv_heartbeat_stop
    if [ $_pv_status -ne 0 ]; then
        echo "   failed (status $_pv_status): $*"
        pv_show_failure "$_pv_log"
    fi
    return $_pv_status
}

pv_say_elapsed() { echo "   ... still at it after $(pv_duration "$1")"; }

# --- Packages and build trees -----------------------------------------------

# pv_setup: the Debian packages (scripts/setup, quick when all are there).
pv_setup() {
    pv_phase "checking the Debian packages (scripts/setup)"
    if pv_is_terminal; then
        "$PV_ROOT/scripts/setup" && return 0
        echo "   the packages could not be installed: apt-get's messages are above"
        return 1
    fi
    # Only setup's own lines (what it installs) reach the console.
    _pv_log=$PV_ROOT/build/logs/setup.log
    mkdir -p "$(dirname "$_pv_log")"
    _pv_status_file=$(mktemp)
    pv_heartbeat_start 60 pv_say_elapsed
    { "$PV_ROOT/scripts/setup" </dev/null 2>&1; echo $? >"$_pv_status_file"; } |
        tee "$_pv_log" | grep --line-buffered '^setup:'
    pv_heartbeat_stop
    _pv_status=$(cat "$_pv_status_file")
    rm -f "$_pv_status_file"
    [ "$_pv_status" -eq 0 ] && return 0
    echo "   the packages could not be installed (status $_pv_status)"
    pv_show_failure "$_pv_log"
    return 1
}

# pv_tree_name TREE: what the tree is, for the phase lines.
pv_tree_name() {
    case $1 in
        linux) echo "the Linux tree (build/linux, native against libX11)" ;;
        win) echo "the Windows tree (build/win, mingw-w64)" ;;
        sanitize) echo "the sanitizer tree (build/sanitize, clang with ASan, UBSan and libFuzzer)" ;;
        *) echo "build/$1" ;;
    esac
}

# pv_configure TREE: cmake's configure step for one of the three trees.
pv_configure() {
    case $1 in
        linux) set -- linux ;;
        win) set -- win -DCMAKE_TOOLCHAIN_FILE="$PV_ROOT/cmake/mingw-w64.cmake" ;;
        sanitize)
            set -- sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPV_SANITIZE=ON \
                -DCMAKE_BUILD_TYPE=RelWithDebInfo
            ;;
        *)
            echo "no such tree: $1 (linux, win or sanitize)" >&2
            return 2
            ;;
    esac
    _pv_tree=$1
    shift
    cmake -S "$PV_ROOT" -B "$PV_ROOT/build/$_pv_tree" -G Ninja "$@"
}

# pv_build_progress: the heartbeat of a build whose output goes to a log.
pv_build_progress() {
    _pv_step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$_pv_build_log" 2>/dev/null | tail -n 1)
    echo "   ${_pv_step:-[starting]} after $(pv_duration "$1")"
}

# pv_build_tree TREE [TARGET...]: configures build/TREE once, then builds it
# (only the targets, when given). Adds a line to PV_BUILT for the summary.
pv_build_tree() {
    _pv_tree=$1
    shift
    _pv_dir=$PV_ROOT/build/$_pv_tree
    _pv_logs=$PV_ROOT/build/logs
    _pv_what="build/$_pv_tree"
    [ $# -gt 0 ] && _pv_what="$_pv_what ($*)"
    pv_phase "building $(pv_tree_name "$_pv_tree")${1:+: $*}"
    _pv_t0=$(date +%s)
    if [ ! -f "$_pv_dir/build.ninja" ]; then
        echo "   configuring (cmake, once)"
        pv_logged "$_pv_logs/$_pv_tree-configure.log" pv_say_elapsed pv_configure "$_pv_tree" ||
            return 1
    fi
    [ $# -gt 0 ] && set -- --target "$@"
    export NINJA_STATUS="[%f/%t] "
    # ninja's dry run counts the steps before any is taken. After a change to
    # a CMakeLists.txt its only step is cmake's re-run, which a dry run does
    # not take: configure again first, so that the count is the build's.
    if cmake --build "$_pv_dir" "$@" -- -n 2>/dev/null | grep -q 'Re-running CMake'; then
        echo "   configuring again (the build's description changed)"
        pv_logged "$_pv_logs/$_pv_tree-configure.log" pv_say_elapsed cmake "$_pv_dir" ||
            return 1
    fi
    _pv_todo=$(cmake --build "$_pv_dir" "$@" -- -n 2>/dev/null | grep -c '^\[')
    case $_pv_todo in
        0) _pv_steps="up to date" ;;
        1) _pv_steps="1 step" ;;
        *) _pv_steps="$_pv_todo steps" ;;
    esac
    [ "$_pv_todo" -gt 0 ] && echo "   $_pv_steps to take"
    if pv_is_terminal; then
        # ninja keeps its status line on the terminal and prints a failed
        # step's command and messages itself.
        if ! cmake --build "$_pv_dir" "$@"; then
            echo "   the build of $_pv_what failed: the failed step and its messages are above"
            return 1
        fi
    else
        _pv_build_log=$_pv_logs/$_pv_tree-build.log
        pv_logged "$_pv_build_log" pv_build_progress cmake --build "$_pv_dir" "$@" || return 1
    fi
    _pv_line="$_pv_what: $_pv_steps, $(pv_since "$_pv_t0")"
    echo "   $_pv_line"
    PV_BUILT="${PV_BUILT:-}   $_pv_line
"
}
