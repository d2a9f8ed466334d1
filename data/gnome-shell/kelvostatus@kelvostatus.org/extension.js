/* KelvoStatus's strip in the shell: draws what the program publishes on the session bus and
 * forwards the button, its menu and the hot key back to it. It decides nothing itself: the
 * lamps, texts, tips and the mode all come from the program's snapshot.
 *
 * While enabled it owns the bus name org.kelvostatus.KelvoStatus.ShellStrip; the program maps
 * no strip of its own while that name has an owner. */

'use strict';

const { Clutter, Gio, GLib, Meta, Pango, Shell, St } = imports.gi;
const Main = imports.ui.main;
const PopupMenu = imports.ui.popupMenu;
const ExtensionUtils = imports.misc.extensionUtils;

const PROGRAM_NAME = 'org.kelvostatus.KelvoStatus';
const PROGRAM_PATH = '/org/kelvostatus/KelvoStatus';
const PROGRAM_INTERFACE = 'org.kelvostatus.KelvoStatus';
const STATUS_INTERFACE = 'org.kelvostatus.KelvoStatus.Status';
const STRIP_NAME = 'org.kelvostatus.KelvoStatus.ShellStrip';
const KEY_TOGGLE = 'toggle-mode';

// The program's strip: 28 logical pixels high, its marquee 40 px/s, tips after 0.7 s.
const STRIP_HEIGHT = 28;
const MARQUEE_SPEED = 40;
const MARQUEE_CHARACTERS = 64;
const MARQUEE_GAP = '        ';
const TIP_DELAY_MS = 700;
const POINTER_POLL_MS = 100;

function scaleFactor() {
    return St.ThemeContext.get_for_stage(global.stage).scale_factor;
}

function callProgram(iface, method) {
    Gio.DBus.session.call(PROGRAM_NAME, PROGRAM_PATH, iface, method, null, null,
        Gio.DBusCallFlags.NO_AUTO_START, -1, null, (connection, result) => {
            try {
                connection.call_finish(result);
            } catch (e) {
                // The program went meanwhile; nothing to do.
            }
        });
}

// Two copies of the text end to end, moved left at a steady speed; a copy that has slid out
// on the left goes to the right end of the other.
class Marquee {
    constructor() {
        this.actor = new St.Widget({
            layout_manager: new Clutter.FixedLayout(),
            clip_to_allocation: true,
            y_align: Clutter.ActorAlign.CENTER,
        });
        this._labels = [0, 1].map(() => {
            const label = new St.Label({ style_class: 'kelvo-marquee-text', text: '' });
            label.clutter_text.ellipsize = Pango.EllipsizeMode.NONE;
            // Drawn once into a texture that only moves: no text is laid out or drawn per frame.
            label.set_offscreen_redirect(Clutter.OffscreenRedirect.ALWAYS);
            this.actor.add_child(label);
            return label;
        });
        this._text = null;
        this._x = [0, 0];
        this._lastTick = 0;
        this._timeline = new Clutter.Timeline({ actor: this.actor, duration: 1000, repeat_count: -1 });
        this._timeline.connect('new-frame', () => this._tick());
        // Only while it shows: a strip under a full-screen window costs nothing.
        this.actor.connect('notify::mapped', () => this._followMapped());
        this.actor.connect('style-changed', () => this._measure());
    }

    _measure() {
        const probe = new St.Label({ style_class: 'kelvo-marquee-text', text: '0'.repeat(MARQUEE_CHARACTERS) });
        this.actor.add_child(probe);
        const [, width] = probe.get_preferred_width(-1);
        const [, height] = probe.get_preferred_height(-1);
        probe.destroy();
        this.actor.set_size(Math.ceil(width), Math.ceil(height));
        this._layoutLabels();
    }

    setText(text) {
        if (text === this._text)
            return;
        this._text = text;
        for (const label of this._labels)
            label.text = text + MARQUEE_GAP;
        this._x = [0, this._labels[0].get_preferred_width(-1)[1]];
        this._layoutLabels();
    }

    _layoutLabels() {
        const [, width] = this._labels[0].get_preferred_width(-1);
        const [, height] = this._labels[0].get_preferred_height(-1);
        const y = Math.round((this.actor.height - height) / 2);
        this._labels.forEach((label, i) => {
            label.set_size(width, height);
            label.set_position(0, y);
            label.translation_x = this._x[i];
        });
        this._width = width;
    }

    _followMapped() {
        if (this.actor.mapped) {
            this._lastTick = GLib.get_monotonic_time();
            this._timeline.start();
        } else {
            this._timeline.stop();
        }
    }

    _tick() {
        const now = GLib.get_monotonic_time();
        const dx = (now - this._lastTick) / 1e6 * MARQUEE_SPEED * scaleFactor();
        this._lastTick = now;
        const w = this._width || 0;
        this._x[0] -= dx;
        this._x[1] -= dx;
        if (this._x[0] + w <= 0)
            this._x[0] = this._x[1] + w;
        if (this._x[1] + w <= 0)
            this._x[1] = this._x[0] + w;
        // A translation moves the copies without a new layout of the strip; in whole pixels, so
        // a frame that would move them by less than one draws nothing.
        this._labels.forEach((label, i) => {
            const x = Math.round(this._x[i]);
            if (label.translation_x !== x)
                label.translation_x = x;
        });
    }

    destroy() {
        this._timeline.stop();
        this._timeline = null;
        this.actor.destroy();
    }
}

class Strip {
    constructor() {
        // The full-width chrome below the top bar; it takes no input itself.
        this.actor = new St.Widget({ name: 'kelvostatusStrip', layout_manager: new Clutter.BinLayout() });
        this._plate = new St.BoxLayout({
            style_class: 'kelvo-plate',
            x_align: Clutter.ActorAlign.CENTER,
            y_expand: true,
            visible: false,
        });
        this.actor.add_child(this._plate);

        this._lamps = [0, 1, 2].map(() => {
            const lamp = new St.Widget({
                style_class: 'kelvo-lamp kelvo-lamp-red',
                reactive: true,
                y_align: Clutter.ActorAlign.CENTER,
            });
            this._plate.add_child(lamp);
            return lamp;
        });
        this._stamp = new St.Label({
            style_class: 'kelvo-stamp',
            text: '0000-00-00 00:00:00 +00:00',
            y_align: Clutter.ActorAlign.CENTER,
        });
        this._plate.add_child(this._stamp);
        this._marquee = new Marquee();
        this._plate.add_child(this._marquee.actor);
        this._button = new St.Button({
            style_class: 'kelvo-button',
            label: '\u25A1',
            reactive: true,
            track_hover: true,
            can_focus: false,
            button_mask: St.ButtonMask.ONE | St.ButtonMask.THREE,
            y_align: Clutter.ActorAlign.CENTER,
        });
        this._button.connect('clicked', (button, clickedButton) => {
            if (clickedButton === 3)
                this._openMenu();
            else
                callProgram(STATUS_INTERFACE, 'PressButton');
        });
        this._plate.add_child(this._button);

        Main.layoutManager.addChrome(this.actor, { affectsInputRegion: false, trackFullscreen: true });
        // Only the button and, for their tips, the lamps take the pointer.
        for (const actor of [this._button, ...this._lamps])
            Main.layoutManager.trackChrome(actor, { affectsInputRegion: true });

        this._tip = new St.Label({ style_class: 'kelvo-tip', visible: false });
        Main.layoutManager.addTopChrome(this._tip, { affectsInputRegion: false });
        this._tipTexts = new Map();
        this._hovered = null;
        this._hoveredSince = 0;

        this._menu = new PopupMenu.PopupMenu(this._button, 0.5, St.Side.TOP);
        this._menu.actor.hide();
        Main.uiGroup.add_actor(this._menu.actor);
        this._menuManager = new PopupMenu.PopupMenuManager(this._button);
        this._menuManager.addMenu(this._menu);
        this._snapshot = null;

        this._signals = [
            [Main.layoutManager, Main.layoutManager.connect('monitors-changed', () => this._place())],
            [Main.panel, Main.panel.connect('notify::height', () => this._place())],
            [St.ThemeContext.get_for_stage(global.stage),
                St.ThemeContext.get_for_stage(global.stage).connect('notify::scale-factor', () => this._place())],
        ];
        this._pointerPoll = 0;
        this._mappedId = this.actor.connect('notify::mapped', () => this._followMapped());
        this._place();
    }

    // Directly below the top bar, across the primary monitor.
    _place() {
        const monitor = Main.layoutManager.primaryMonitor;
        if (!monitor)
            return;
        this.actor.set_position(monitor.x, monitor.y + Main.panel.height);
        this.actor.set_size(monitor.width, STRIP_HEIGHT * scaleFactor());
    }

    show(snapshot) {
        this._snapshot = snapshot;
        const states = ['green', 'yellow', 'red'];
        (snapshot.lights || []).forEach((light, i) => {
            const lamp = this._lamps[i];
            if (!lamp)
                return;
            for (const state of states)
                lamp.remove_style_class_name(`kelvo-lamp-${state}`);
            lamp.add_style_class_name(`kelvo-lamp-${states.includes(light.state) ? light.state : 'red'}`);
            this._tipTexts.set(lamp, light.tip || '');
        });
        this._stamp.text = snapshot.stamp || '';
        this._tipTexts.set(this._stamp, snapshot.stampTip || '');
        this._marquee.setText(snapshot.summary || '');
        this._tipTexts.set(this._marquee.actor, snapshot.summary || '');
        this._tipTexts.set(this._button, snapshot.buttonTip || '');
        this._plate.visible = snapshot.mode === 'statusBar';
        if (!this._plate.visible)
            this._hideTip();
        if (this._tip.visible && this._hovered)
            this._tip.text = this._tipTexts.get(this._hovered) || '';
    }

    hide() {
        this._snapshot = null;
        this._plate.visible = false;
        this._menu.close();
        this._hideTip();
    }

    _openMenu() {
        const snapshot = this._snapshot;
        if (!snapshot)
            return;
        this._hideTip();
        this._menu.removeAll();
        const summary = new PopupMenu.PopupMenuItem(snapshot.summary || '', { reactive: false });
        this._menu.addMenuItem(summary);
        for (const item of snapshot.menu || []) {
            this._menu.addMenuItem(new PopupMenu.PopupSeparatorMenuItem());
            this._menu.addAction(item.label, () => callProgram(STATUS_INTERFACE, item.method));
        }
        this._menu.open();
    }

    // The stamp and the marquee let every click through, so their tips follow the pointer by
    // looking where it is, a few times a second and only while the strip shows.
    _followMapped() {
        if (this.actor.mapped && !this._pointerPoll) {
            this._pointerPoll = GLib.timeout_add(GLib.PRIORITY_DEFAULT, POINTER_POLL_MS, () => {
                this._pollPointer();
                return GLib.SOURCE_CONTINUE;
            });
        } else if (!this.actor.mapped && this._pointerPoll) {
            GLib.source_remove(this._pointerPoll);
            this._pointerPoll = 0;
            this._hideTip();
        }
    }

    _viewAt(x, y) {
        if (!this._plate.visible || this._menu.isOpen)
            return null;
        for (const view of [...this._lamps, this._stamp, this._marquee.actor, this._button]) {
            const [vx, vy] = view.get_transformed_position();
            const [vw, vh] = view.get_transformed_size();
            if (x >= vx && x < vx + vw && y >= vy && y < vy + vh)
                return view;
        }
        return null;
    }

    _pollPointer() {
        const [x, y] = global.get_pointer();
        const view = this._viewAt(x, y);
        const now = GLib.get_monotonic_time();
        if (view !== this._hovered) {
            this._hideTip();
            this._hovered = view;
            this._hoveredSince = now;
            return;
        }
        if (view && !this._tip.visible && now - this._hoveredSince >= TIP_DELAY_MS * 1000)
            this._showTip(view);
    }

    _showTip(view) {
        const text = this._tipTexts.get(view);
        if (!text)
            return;
        this._tip.text = text;
        this._tip.show();
        const [vx, vy] = view.get_transformed_position();
        const [, vh] = view.get_transformed_size();
        const monitor = Main.layoutManager.primaryMonitor;
        const [, width] = this._tip.get_preferred_width(-1);
        const x = Math.max(monitor.x, Math.min(vx, monitor.x + monitor.width - width));
        this._tip.set_position(Math.round(x), Math.round(vy + vh + 4 * scaleFactor()));
    }

    _hideTip() {
        this._tip.hide();
    }

    destroy() {
        this.actor.disconnect(this._mappedId);
        if (this._pointerPoll)
            GLib.source_remove(this._pointerPoll);
        for (const [object, id] of this._signals)
            object.disconnect(id);
        this._menu.destroy();
        Main.layoutManager.removeChrome(this._tip);
        this._tip.destroy();
        for (const actor of [this._button, ...this._lamps])
            Main.layoutManager.untrackChrome(actor);
        Main.layoutManager.removeChrome(this.actor);
        this._marquee.destroy();
        this.actor.destroy();
    }
}

class Extension {
    enable() {
        this._settings = ExtensionUtils.getSettings();
        this._strip = new Strip();
        this._changedId = 0;
        this._bound = false;
        this._ownId = Gio.bus_own_name(Gio.BusType.SESSION, STRIP_NAME, Gio.BusNameOwnerFlags.NONE,
            null, null, null);
        this._watchId = Gio.bus_watch_name(Gio.BusType.SESSION, PROGRAM_NAME, Gio.BusNameWatcherFlags.NONE,
            () => this._programAppeared(), () => this._programVanished());
    }

    disable() {
        Gio.bus_unwatch_name(this._watchId);
        Gio.bus_unown_name(this._ownId);
        this._programVanished();
        this._strip.destroy();
        this._strip = null;
        this._settings = null;
    }

    _programAppeared() {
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
            Main.wm.addKeybinding(KEY_TOGGLE, this._settings, Meta.KeyBindingFlags.IGNORE_AUTOREPEAT,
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
            Main.wm.removeKeybinding(KEY_TOGGLE);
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

function init() {
    return new Extension();
}
