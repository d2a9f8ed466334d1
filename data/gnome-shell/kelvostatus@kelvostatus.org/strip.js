/* KelvoStatus's strip in the shell: draws the program's snapshot and forwards the button and its
 * menu back to it. It decides nothing itself: the lamps, texts, tips and the mode all come from
 * the snapshot. The shell's own modules come from the entry point (their import differs between
 * the legacy and the module style): `shell` holds Main and PopupMenu. */
import Atk from 'gi://Atk';
import Clutter from 'gi://Clutter';
import St from 'gi://St';

import { Lamp, followHighContrast } from './lamp.js';
import { Marquee, scaleFactor } from './marquee.js';
import { STATUS_INTERFACE, callProgram } from './program.js';
import { Tips } from './tips.js';

// The program's strip: 28 logical pixels high.
const STRIP_HEIGHT = 28;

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
            const lamp = new Lamp();
            this._plate.add_child(lamp.actor);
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
            accessible_role: Atk.Role.PUSH_BUTTON,
        });
        this._button.connect('clicked', (button, clickedButton) => {
            if (clickedButton === 3)
                this._openMenu();
            else
                callProgram(STATUS_INTERFACE, 'PressButton');
        });
        this._plate.add_child(this._button);

        Main.layoutManager.addChrome(this.actor, { affectsInputRegion: false, trackFullscreen: true });
        // Only the button and the lamps take the pointer, as on the program's own strip.
        this._inputs = [this._button, ...this._lamps.map(lamp => lamp.actor)];
        for (const actor of this._inputs)
            Main.layoutManager.trackChrome(actor, { affectsInputRegion: true });

        this._menu = new PopupMenu.PopupMenu(this._button, 0.5, St.Side.TOP);
        this._menu.actor.hide();
        Main.uiGroup.add_child(this._menu.actor);
        this._menuManager = new PopupMenu.PopupMenuManager(this._button);
        this._menuManager.addMenu(this._menu);
        this._tips = new Tips(Main, this._plate, () => this._menu.isOpen);
        this._snapshot = null;
        // It would cover the overview's search field.
        this._inOverview = Main.overview.visible;

        this._signals = [
            [Main.layoutManager, Main.layoutManager.connect('monitors-changed', () => this._place())],
            [Main.panel, Main.panel.connect('notify::height', () => this._place())],
            [St.ThemeContext.get_for_stage(global.stage),
                St.ThemeContext.get_for_stage(global.stage).connect('notify::scale-factor', () => this._place())],
            [Main.overview, Main.overview.connect('showing', () => this._followOverview(true))],
            [Main.overview, Main.overview.connect('hidden', () => this._followOverview(false))],
        ];
        this._unfollowContrast = followHighContrast(shown => {
            for (const lamp of this._lamps)
                lamp.setSymbol(shown);
        });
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
        (snapshot.lights || []).forEach((light, i) => {
            const lamp = this._lamps[i];
            if (!lamp)
                return;
            lamp.set(light.state, light.spoken);
            this._tips.setText(lamp.actor, light.tip);
        });
        this._stamp.text = snapshot.stamp || '';
        this._stamp.accessible_name = snapshot.stampSpoken || '';
        this._tips.setText(this._stamp, snapshot.stampTip);
        this._marquee.setText(snapshot.summary || '');
        this._tips.setText(this._marquee.actor, snapshot.summary);
        this._button.accessible_name = snapshot.buttonTip || '';
        this._tips.setText(this._button, snapshot.buttonTip);
        this._updatePlate();
    }

    hide() {
        this._snapshot = null;
        this._menu.close();
        this._updatePlate();
    }

    _followOverview(shown) {
        this._inOverview = shown;
        if (shown)
            this._menu.close();
        this._updatePlate();
    }

    // The plate shows in the program's strip mode, outside the overview.
    _updatePlate() {
        this._plate.visible = !!this._snapshot && this._snapshot.mode === 'statusBar' && !this._inOverview;
        if (!this._plate.visible)
            this._tips.hide();
    }

    _openMenu() {
        const { PopupMenu } = this._shell;
        const snapshot = this._snapshot;
        if (!snapshot)
            return;
        this._tips.hide();
        this._menu.removeAll();
        const summary = new PopupMenu.PopupMenuItem(snapshot.summary || '', { reactive: false });
        this._menu.addMenuItem(summary);
        // The summary, a line, then the program's items.
        this._menu.addMenuItem(new PopupMenu.PopupSeparatorMenuItem());
        for (const item of snapshot.menu || [])
            this._menu.addAction(item.label, () => callProgram(STATUS_INTERFACE, item.method));
        this._menu.open();
    }

    destroy() {
        const { Main } = this._shell;
        for (const [object, id] of this._signals)
            object.disconnect(id);
        this._unfollowContrast();
        this._tips.destroy();
        this._menu.destroy();
        for (const actor of this._inputs)
            Main.layoutManager.untrackChrome(actor);
        Main.layoutManager.removeChrome(this.actor);
        this._marquee.destroy();
        this.actor.destroy();
    }
}
