/* The strip's tips: once the pointer has rested 0.7 s on a part of the plate, that part's text
 * below it. The stamp and the marquee let every click through, so they get no pointer events of
 * their own: the pointer's moves come from the cursor tracker, and only while the plate shows. */
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import St from 'gi://St';

import { scaleFactor } from './marquee.js';

const TIP_DELAY_MS = 700;

export class Tips {
    // blocked(): true while no tip may show (the button's menu is open).
    constructor(Main, plate, blocked) {
        this._layoutManager = Main.layoutManager;
        this._plate = plate;
        this._blocked = blocked;
        this.actor = new St.Label({ style_class: 'kelvo-tip', visible: false });
        this._layoutManager.addTopChrome(this.actor, { affectsInputRegion: false });
        this._texts = new Map();
        this._hovered = null;
        this._delayId = 0;
        this._movedId = 0;
        // The backend's since GNOME 44; the display's before.
        this._tracker = global.backend && global.backend.get_cursor_tracker
            ? global.backend.get_cursor_tracker() : Meta.CursorTracker.get_for_display(global.display);
        this._mappedId = plate.connect('notify::mapped', () => this._follow());
        // Already mapped when the extension is enabled in a running session.
        this._follow();
    }

    setText(view, text) {
        this._texts.set(view, text || '');
        if (view === this._hovered && this.actor.visible)
            this.actor.text = text || '';
    }

    hide() {
        if (this._delayId)
            GLib.source_remove(this._delayId);
        this._delayId = 0;
        this._hovered = null;
        this.actor.hide();
    }

    _follow() {
        if (this._plate.mapped && !this._movedId) {
            this._movedId = this._tracker.connect('position-invalidated', () => this._moved());
        } else if (!this._plate.mapped && this._movedId) {
            this._tracker.disconnect(this._movedId);
            this._movedId = 0;
            this.hide();
        }
    }

    _viewAt(x, y) {
        if (this._blocked() || !this._inside(this._plate, x, y))
            return null;
        for (const view of this._texts.keys()) {
            if (this._inside(view, x, y))
                return view;
        }
        return null;
    }

    _inside(actor, x, y) {
        const [ax, ay] = actor.get_transformed_position();
        const [aw, ah] = actor.get_transformed_size();
        return x >= ax && x < ax + aw && y >= ay && y < ay + ah;
    }

    _moved() {
        const [x, y] = global.get_pointer();
        const view = this._viewAt(x, y);
        if (view === this._hovered)
            return;
        this.hide();
        this._hovered = view;
        if (view) {
            this._delayId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, TIP_DELAY_MS, () => {
                this._delayId = 0;
                this._show(view);
                return GLib.SOURCE_REMOVE;
            });
        }
    }

    _show(view) {
        const text = this._texts.get(view);
        if (!text)
            return;
        this.actor.text = text;
        this.actor.show();
        const [vx, vy] = view.get_transformed_position();
        const [, vh] = view.get_transformed_size();
        const monitor = this._layoutManager.primaryMonitor;
        const [, width] = this.actor.get_preferred_width(-1);
        const x = Math.max(monitor.x, Math.min(vx, monitor.x + monitor.width - width));
        this.actor.set_position(Math.round(x), Math.round(vy + vh + 4 * scaleFactor()));
    }

    destroy() {
        this._plate.disconnect(this._mappedId);
        if (this._movedId)
            this._tracker.disconnect(this._movedId);
        this.hide();
        this._layoutManager.removeChrome(this.actor);
        this.actor.destroy();
    }
}
