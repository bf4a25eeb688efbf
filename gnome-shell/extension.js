/* Brellan in GNOME's top bar: the widget's summary as the indicator's text, the sessions in its menu,
 * each with a pin. Everything comes from one feed, `brellan-widget bar --follow --format json`, which
 * prints a line only when the summary changes: the extension keeps no timer of its own while the feed
 * runs. Pins are pressed through `brellan-widget pin ID`, which takes the shared files' lock. */
/* exported init */

const {Clutter, Gio, GLib, GObject, St} = imports.gi;
const Main = imports.ui.main;
const PanelMenu = imports.ui.panelMenu;
const PopupMenu = imports.ui.popupMenu;
const ExtensionUtils = imports.misc.extensionUtils;

const Me = ExtensionUtils.getCurrentExtension();
const Feed = Me.imports.feed;

// The companion app's "Brellan" entry in the application menu, where it is installed.
const APP_ENTRIES = ['brellan.desktop'];
// After the feed ended by itself (killed, or a program that cannot run): the only timer, and only
// then. The wait doubles while the feed keeps ending before its first line, up to five minutes.
const FIRST_RESTART_SECONDS = 2;
const LONGEST_RESTART_SECONDS = 300;

// The installed program beside this extension (recorded at install), else the one on PATH.
function findProgram() {
    const recorded = Me.metadata['brellan-widget'];
    if (typeof recorded === 'string' && GLib.file_test(recorded, GLib.FileTest.IS_EXECUTABLE))
        return recorded;
    return GLib.find_program_in_path('brellan-widget');
}

const SessionRow = GObject.registerClass(
class BrellanSessionRow extends PopupMenu.PopupBaseMenuItem {
    _init(session, onPin) {
        super._init({activate: false, style_class: 'brellan-row'});
        this._lines = new St.BoxLayout({vertical: true, x_expand: true, style_class: 'brellan-row-lines'});
        // St.Label shows its text as it is: session texts never pass through markup.
        this._title = new St.Label({style_class: 'brellan-row-title'});
        this._detail = new St.Label({style_class: 'brellan-row-detail'});
        this._question = new St.Label({style_class: 'brellan-row-question'});
        for (const label of [this._title, this._detail, this._question])
            this._lines.add_child(label);
        this.add_child(this._lines);

        this._pin = new St.Button({
            style_class: 'brellan-pin',
            can_focus: true,
            y_align: Clutter.ActorAlign.CENTER,
            child: new St.Icon({icon_name: 'view-pin-symbolic', style_class: 'popup-menu-icon'}),
        });
        this._pin.connect('clicked', () => onPin(this._session));
        this.add_child(this._pin);
        this.update(session);
    }

    // Shows the session's new state in place: a menu open while the feed moves on keeps its focus.
    update(session) {
        this._session = session;
        this.sessionId = session.id;
        const row = Feed.sessionRow(session);
        this._title.text = row.title;
        this._detail.text = row.detail;
        this._detail.visible = row.detail !== '';
        this._question.text = row.question;
        this._question.visible = row.question !== '';
        this.accessible_name = row.accessibleName;
        this._pin.accessible_name = row.pinName;
        if (session.pinned)
            this._pin.add_style_class_name('brellan-pinned');
        else
            this._pin.remove_style_class_name('brellan-pinned');
    }
});

const Indicator = GObject.registerClass(
class BrellanIndicator extends PanelMenu.Button {
    _init(program) {
        super._init(0.5, 'Brellan', false);
        this._program = program;
        this._feed = Feed.notRunning;
        this._pending = new Map();  // id -> the pin shown for a press the snapshot does not show yet
        this._label = new St.Label({y_align: Clutter.ActorAlign.CENTER});
        this.add_child(this._label);

        this._message = new PopupMenu.PopupMenuItem('', {reactive: false});
        this.menu.addMenuItem(this._message);
        this._rows = new PopupMenu.PopupMenuSection();
        this.menu.addMenuItem(this._rows);
        this.menu.addMenuItem(new PopupMenu.PopupSeparatorMenuItem());
        this.menu.addAction('Open Brellan', () => this._openApp());
        this._destroyed = false;
        this.connect('destroy', () => {
            this._destroyed = true;
        });
        this._show();
    }

    show(feed) {
        this._feed = feed;
        for (const id of Feed.confirmedPins(feed.sessions, this._pending))
            this._pending.delete(id);
        this._show();
    }

    _show() {
        if (this._destroyed)
            return;  // a pin press that ended after the extension was disabled
        const look = Feed.indicatorLook(this._feed);
        this._label.text = look.text;
        this._label.style_class = look.styleClass;
        this.accessible_name = look.accessibleName;
        this._message.label.text = this._feed.message;
        this._message.visible = this._feed.message !== '';
        const sessions = Feed.withPendingPins(this._feed.sessions, this._pending);
        const rows = this._rows._getMenuItems();
        if (rows.length === sessions.length && rows.every((row, i) => row.sessionId === sessions[i].id)) {
            rows.forEach((row, i) => row.update(sessions[i]));
            return;
        }
        this._rows.removeAll();
        for (const session of sessions)
            this._rows.addMenuItem(new SessionRow(session, s => this._pressPin(s)));
    }

    _pressPin(session) {
        if (this._program === null)
            return;
        this._pending.set(session.id, !session.pinned);
        this._show();  // the press shows at once; the feed confirms it when the snapshot is rewritten
        let press;
        try {
            // An argument vector, never a shell line: the id reaches `pin` as it is.
            press = Gio.Subprocess.new([this._program, 'pin', session.id], Gio.SubprocessFlags.STDERR_PIPE);
        } catch (e) {
            logError(e, 'Brellan: cannot press the pin');
            this._pending.delete(session.id);
            this._show();
            return;
        }
        press.communicate_utf8_async(null, null, (process, result) => {
            let failure = '';
            try {
                failure = process.communicate_utf8_finish(result)[2];
            } catch (e) {
                failure = e.message;
            }
            // Exit status 1: the press was not recorded, so it is not shown either.
            if (process.get_if_exited() && process.get_exit_status() !== 0) {
                log(`Brellan: pin ${session.id}: ${failure.trim()}`);
                this._pending.delete(session.id);
                this._show();
            }
        });
    }

    _openApp() {
        for (const id of APP_ENTRIES) {
            const app = Gio.DesktopAppInfo.new(id);
            if (app !== null) {
                app.launch([], global.create_app_launch_context(0, -1));
                return;
            }
        }
        if (this._program !== null)
            Gio.Subprocess.new([this._program, 'run'], Gio.SubprocessFlags.NONE);
    }
});

class Extension {
    enable() {
        this._restartSeconds = FIRST_RESTART_SECONDS;
        this._program = findProgram();
        this._indicator = new Indicator(this._program);
        Main.panel.addToStatusArea(Me.uuid, this._indicator);
        this._startFeed();
    }

    disable() {
        if (this._restart) {
            GLib.source_remove(this._restart);
            this._restart = 0;
        }
        this._stopFeed();
        this._indicator.destroy();
        this._indicator = null;
    }

    _startFeed() {
        this._restart = 0;
        if (this._program === null) {
            log('Brellan: brellan-widget is neither installed beside the extension nor on PATH');
            this._indicator.show(Object.assign({}, Feed.notRunning, {message: 'brellan-widget is not installed'}));
            return;
        }
        this._cancellable = new Gio.Cancellable();
        try {
            this._process = Gio.Subprocess.new([this._program, 'bar', '--follow', '--format', 'json'],
                Gio.SubprocessFlags.STDOUT_PIPE);
        } catch (e) {
            logError(e, 'Brellan: cannot start the feed');
            this._process = null;
            return;
        }
        this._lines = new Gio.DataInputStream({base_stream: this._process.get_stdout_pipe(), close_base_stream: true});
        this._readLine(this._lines, this._cancellable);
    }

    _readLine(lines, cancellable) {
        lines.read_line_async(GLib.PRIORITY_DEFAULT, cancellable, (stream, result) => {
            let line = null;
            try {
                [line] = stream.read_line_finish_utf8(result);
            } catch (e) {
                if (!cancellable.is_cancelled())
                    logError(e, 'Brellan: reading the feed');
            }
            if (cancellable.is_cancelled()) {
                // Closing our end of the pipe ends `bar --follow` at once, if the signal has not.
                stream.close(null);
                return;
            }
            if (line === null) {
                stream.close(null);
                this._feedEnded();
                return;
            }
            const feed = Feed.parseLine(line);
            if (feed !== null) {
                this._restartSeconds = FIRST_RESTART_SECONDS;
                this._indicator.show(feed);
            }
            this._readLine(lines, cancellable);
        });
    }

    _feedEnded() {
        this._stopFeed();
        this._indicator.show(Feed.notRunning);
        this._restart = GLib.timeout_add_seconds(GLib.PRIORITY_DEFAULT, this._restartSeconds, () => {
            this._startFeed();
            return GLib.SOURCE_REMOVE;
        });
        this._restartSeconds = Math.min(this._restartSeconds * 2, LONGEST_RESTART_SECONDS);
    }

    _stopFeed() {
        // The pending read ends cancelled and closes the pipe (see _readLine); the feed is told first.
        if (this._process)
            this._process.send_signal(15);
        if (this._cancellable)
            this._cancellable.cancel();
        this._cancellable = null;
        this._lines = null;
        this._process = null;
    }
}

function init() {
    return new Extension();
}
