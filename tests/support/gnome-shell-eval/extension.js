// GNOME Shell 45 and later. Lets the tests ask the shell, through its Eval
// call, where it put a window: the shell answers that call only in unsafe
// mode, which nothing outside the shell can turn on.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class EvalForTests extends Extension {
    enable() {
        global.context.unsafe_mode = true;
    }

    disable() {
        global.context.unsafe_mode = false;
    }
}
