/* KelvoStatus's strip in the shell: draws the program's snapshot and forwards the button and its
 * menu back to it. It decides nothing itself: the lamps, texts, tips and the mode all come from
 * the snapshot. The shell's own modules come from the entry point (their import differs between
 * the legacy and the module style): `shell` holds Main and PopupMenu. */
import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import St from 'gi://St';

import { Marquee, scaleFactor } from './marquee.js';
import { STATUS_INTERFACE, callProgram } from './program.js';

// The program's strip: 28 logical pixels high, tips after 0.7 s.
const STRIP_HEIGHT = 28;
const TIP_DELAY_MS = 700;
const POINTER_POLL_MS = 100;

export class Strip {
    constructor(shell) {
        this._shell = shell;
        const { Main, PopupMenu } = shell;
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
        Main.uiGroup.add_child(this._menu.actor);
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
        const { Main } = this._shell;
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
        const { PopupMenu } = this._shell;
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
        const { Main } = this._shell;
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
        const { Main } = this._shell;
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
