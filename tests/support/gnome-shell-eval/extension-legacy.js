// GNOME Shell before 45. Lets the tests ask the shell, through its Eval
// call, where it put a window: the shell answers that call only in unsafe
// mode, which nothing outside the shell can turn on.
/* exported init */
function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
        },
        disable() {
            global.context.unsafe_mode = false;
        },
    };
}
