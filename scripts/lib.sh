# Shell helpers shared by the scripts and the Wine wrapper. Source it.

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
