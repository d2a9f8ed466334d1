// The strip's scrolling text, and the stage's scale that the strip and the text follow.
import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import Pango from 'gi://Pango';
import St from 'gi://St';

// The program's marquee: 40 px/s, 64 characters wide.
const MARQUEE_SPEED = 40;
const MARQUEE_CHARACTERS = 64;
const MARQUEE_GAP = '        ';

export function scaleFactor() {
    return St.ThemeContext.get_for_stage(global.stage).scale_factor;
}

// Two copies of the text end to end, moved left at a steady speed; a copy that has slid out
// on the left goes to the right end of the other.
export class Marquee {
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
