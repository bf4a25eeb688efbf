/* Test-only, never installed: a throwaway headless shell lets the test read its actors through
 * org.gnome.Shell.Eval, which the shell refuses outside unsafe mode. */
let wasUnsafe = false;

function init() {}

function enable() {
    wasUnsafe = global.context.unsafe_mode;
    global.context.unsafe_mode = true;
}

function disable() {
    global.context.unsafe_mode = wasUnsafe;
}
