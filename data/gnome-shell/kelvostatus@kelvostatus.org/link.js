/* What both entry points run while the extension is enabled: owns the strip's bus name, follows
 * the program on the session bus, shows its snapshots in the strip and binds the hot key while the
 * program runs. All of that only while the name is its own: without it the program maps its own
 * strip, and two would show. */
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';

import { PROGRAM_INTERFACE, PROGRAM_NAME, PROGRAM_PATH, STATUS_INTERFACE, STRIP_NAME, callProgram } from './program.js';
import { Strip } from './strip.js';

const KEY_TOGGLE = 'toggle-mode';

export class ProgramLink {
    constructor(shell, settings) {
        this._wm = shell.Main.wm;
        this._settings = settings;
        this._strip = new Strip(shell);
        this._changedId = 0;
        this._bound = false;
        this._watchId = 0;
        // Queued behind another owner, it gets the name once that one lets go.
        this._ownId = Gio.bus_own_name(Gio.BusType.SESSION, STRIP_NAME, Gio.BusNameOwnerFlags.NONE,
            null, () => this._nameAcquired(), () => this._nameLost());
    }

    destroy() {
        this._nameLost();
        Gio.bus_unown_name(this._ownId);
        this._strip.destroy();
        this._strip = null;
        this._settings = null;
    }

    _nameAcquired() {
        if (!this._watchId) {
            this._watchId = Gio.bus_watch_name(Gio.BusType.SESSION, PROGRAM_NAME, Gio.BusNameWatcherFlags.NONE,
                () => this._programAppeared(), () => this._programVanished());
        }
    }

    _nameLost() {
        if (this._watchId)
            Gio.bus_unwatch_name(this._watchId);
        this._watchId = 0;
        this._programVanished();
    }

    _programAppeared() {
        if (this._changedId)
            return;
        this._changedId = Gio.DBus.session.signal_subscribe(PROGRAM_NAME, STATUS_INTERFACE, 'Changed',
            PROGRAM_PATH, null, Gio.DBusSignalFlags.NONE,
            (connection, sender, path, iface, signal, parameters) => this._received(parameters.deepUnpack()[0]));
        Gio.DBus.session.call(PROGRAM_NAME, PROGRAM_PATH, STATUS_INTERFACE, 'Snapshot', null,
            new GLib.VariantType('(s)'), Gio.DBusCallFlags.NO_AUTO_START, -1, null, (connection, result) => {
                try {
                    this._received(connection.call_finish(result).deepUnpack()[0]);
                } catch (e) {
                    // Still starting: its first Changed follows.
                }
            });
        // One call per press, none while the key repeats.
        if (!this._bound) {
            this._wm.addKeybinding(KEY_TOGGLE, this._settings, Meta.KeyBindingFlags.IGNORE_AUTOREPEAT,
                Shell.ActionMode.NORMAL | Shell.ActionMode.OVERVIEW | Shell.ActionMode.POPUP,
                () => callProgram(PROGRAM_INTERFACE, 'Toggle'));
            this._bound = true;
        }
    }

    _programVanished() {
        if (this._changedId) {
            Gio.DBus.session.signal_unsubscribe(this._changedId);
            this._changedId = 0;
        }
        if (this._bound) {
            this._wm.removeKeybinding(KEY_TOGGLE);
            this._bound = false;
        }
        if (this._strip)
            this._strip.hide();
    }

    _received(json) {
        if (!this._strip || !this._changedId)
            return;
        let snapshot;
        try {
            snapshot = JSON.parse(json);
        } catch (e) {
            return;
        }
        this._strip.show(snapshot);
    }
}
