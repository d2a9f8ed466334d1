// The strip's scrolling text, and the stage's scale that the strip and the text follow.
import Atk from 'gi://Atk';
import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import Pango from 'gi://Pango';
import St from 'gi://St';

// The program's marquee: 40 px/s, 64 characters wide.
const MARQUEE_SPEED = 40;
const MARQUEE_CHARACTERS = 64;
const MARQUEE_GAP = '        ';
// The summary's marks come from a fallback font with taller lines than the digits.
const HEIGHT_PROBE = '0\u2713\u2717\u2022';

export function scaleFactor() {
    return St.ThemeContext.get_for_stage(global.stage).scale_factor;
}

// Two copies of the text end to end, moved left at a steady speed; a copy that has slid out
// on the left goes to the right end of the other. With the shell's animations off it stands
// still as the program's does: the start of the text, cut with an ellipsis.
export class Marquee {
    constructor() {
        // The copies are centred in its height and moved along by their translation.
        this.actor = new St.Widget({
            layout_manager: new Clutter.BinLayout(),
            clip_to_allocation: true,
            y_align: Clutter.ActorAlign.CENTER,
            accessible_role: Atk.Role.LABEL,
        });
        this._labels = [0, 1].map(() => {
            const label = new St.Label({
                style_class: 'kelvo-marquee-text',
                text: '',
                x_align: Clutter.ActorAlign.START,
                y_align: Clutter.ActorAlign.CENTER,
            });
            // The marquee itself is read once, not its two copies.
            label.accessible_role = Atk.Role.REDUNDANT_OBJECT;
            this.actor.add_child(label);
            return label;
        });
        this._text = null;
        this._x = [0, 0];
        this._lastTick = 0;
        this._settings = St.Settings.get();
        this._still = !this._settings.enable_animations;
        this._timeline = new Clutter.Timeline({ actor: this.actor, duration: 1000, repeat_count: -1 });
        this._timeline.connect('new-frame', () => this._tick());
        this._animationsId = this._settings.connect('notify::enable-animations', () => {
            this._still = !this._settings.enable_animations;
            this._layoutLabels();
            this._followMapped();
        });
        // Only while it shows: a strip under a full-screen window costs nothing.
        this.actor.connect('notify::mapped', () => this._followMapped());
        this.actor.connect('style-changed', () => this._measure());
    }

    // 64 digits wide, and at least as high as the tallest line the summary's glyphs make; higher
    // if the text shown is (its copies' height counts too), so no glyph is cut at the top or the
    // bottom.
    _measure() {
        const probe = new St.Label({ style_class: 'kelvo-marquee-text', text: '0'.repeat(MARQUEE_CHARACTERS) });
        this.actor.add_child(probe);
        const [, width] = probe.get_preferred_width(-1);
        probe.text = HEIGHT_PROBE;
        const [, height] = probe.get_preferred_height(-1);
        probe.destroy();
        this._boxWidth = Math.ceil(width);
        this.actor.width = this._boxWidth;
        this.actor.min_height = Math.ceil(height);
        this._layoutLabels();
    }

    setText(text) {
        if (text === this._text)
            return;
        this._text = text;
        this.actor.accessible_name = text;
        for (const label of this._labels)
            label.text = text + MARQUEE_GAP;
        this._x = [0, this._textWidth()];
        this._layoutLabels();
    }

    // The padded text's width, from the copy that is never cut (and whose width is never fixed).
    _textWidth() {
        return this._labels[1].get_preferred_width(-1)[1];
    }

    _layoutLabels() {
        const [first, second] = this._labels;
        // Still: one copy as wide as the box, ellipsized; moving: two whole copies, each drawn
        // once into a texture that only moves, so no text is laid out or drawn per frame.
        first.clutter_text.ellipsize = this._still ? Pango.EllipsizeMode.END : Pango.EllipsizeMode.NONE;
        first.set_offscreen_redirect(this._still ? Clutter.OffscreenRedirect.AUTOMATIC_FOR_OPACITY
            : Clutter.OffscreenRedirect.ALWAYS);
        second.set_offscreen_redirect(Clutter.OffscreenRedirect.ALWAYS);
        second.visible = !this._still;
        first.width = this._still && this._boxWidth ? this._boxWidth : -1;
        this._labels.forEach((label, i) => {
            label.translation_x = this._still ? 0 : Math.round(this._x[i]);
        });
        this._width = this._textWidth();
    }

    _followMapped() {
        if (this.actor.mapped && !this._still) {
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
        this._settings.disconnect(this._animationsId);
        this._timeline.stop();
        this._timeline = null;
        this.actor.destroy();
    }
}
