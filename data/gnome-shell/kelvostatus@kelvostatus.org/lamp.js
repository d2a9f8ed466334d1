/* One lamp of the strip, drawn as the program draws its own: a disc in the state's tint, and with
 * high contrast a dark outline and a mark (✓ green, ! yellow, ✗ red). The high-contrast setting
 * is the shell's own where it has one (St.Settings), else the desktop's. */
import Atk from 'gi://Atk';
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import St from 'gi://St';

// The program's tints on its light plate, 0..1.
const TINTS = {
    green: [52 / 255, 199 / 255, 89 / 255],
    yellow: [1, 204 / 255, 0],
    red: [1, 59 / 255, 48 / 255],
};
// cairo's round caps and joins.
const ROUND = 1;
// The program's lamp is 14 units across; the drawing is in those units.
const UNITS = 14;

export class Lamp {
    constructor() {
        this.actor = new St.DrawingArea({
            style_class: 'kelvo-lamp',
            reactive: true,
            y_align: Clutter.ActorAlign.CENTER,
            accessible_role: Atk.Role.IMAGE,
        });
        this._state = 'red';
        this._symbol = false;
        this.actor.connect('repaint', area => this._draw(area));
    }

    set(state, spoken) {
        state = state in TINTS ? state : 'red';
        if (state !== this._state) {
            this._state = state;
            this.actor.queue_repaint();
        }
        this.actor.accessible_name = spoken || '';
    }

    setSymbol(shown) {
        if (shown === this._symbol)
            return;
        this._symbol = shown;
        this.actor.queue_repaint();
    }

    _draw(area) {
        const cr = area.get_context();
        const [width, height] = area.get_surface_size();
        const unit = Math.min(width, height) / UNITS;
        cr.translate((width - unit * UNITS) / 2, (height - unit * UNITS) / 2);
        cr.scale(unit, unit);
        const c = UNITS / 2;
        cr.arc(c, c, this._symbol ? c - 1.25 : c - 1, 0, 2 * Math.PI);
        cr.setSourceRGB(...TINTS[this._state]);
        cr.fillPreserve();
        if (this._symbol) {
            cr.setSourceRGB(0, 0, 0);
            cr.setLineWidth(1.5);
            cr.stroke();
            this._drawMark(cr, c, (UNITS - 2) * 0.24);
        } else {
            cr.setSourceRGBA(0, 0, 0, 0.12);
            cr.setLineWidth(1);
            cr.stroke();
        }
        cr.$dispose();
    }

    // In a box of unit size u around the centre, in near black: at least 5:1 on every tint.
    _drawMark(cr, c, u) {
        const line = (x0, y0, x1, y1) => {
            cr.moveTo(c + x0 * u, c + y0 * u);
            cr.lineTo(c + x1 * u, c + y1 * u);
        };
        if (this._state === 'green') {
            cr.moveTo(c - u, c);
            cr.lineTo(c - u * 0.3, c + u * 0.75);
            cr.lineTo(c + u, c - u * 0.8);
        } else if (this._state === 'yellow') {
            line(0, -1.05, 0, 0.35);
            line(0, 0.95, 0, 1.0);
        } else {
            line(-0.8, -0.8, 0.8, 0.8);
            line(0.8, -0.8, -0.8, 0.8);
        }
        cr.setSourceRGB(0x10 / 255, 0x10 / 255, 0x10 / 255);
        cr.setLineWidth(1.7);
        cr.setLineCap(ROUND);
        cr.setLineJoin(ROUND);
        cr.stroke();
    }
}

// Calls back with the high-contrast setting now and on every change; returns the disconnect.
export function followHighContrast(callback) {
    const shell = St.Settings.get();
    if ('high_contrast' in shell) {
        const id = shell.connect('notify::high-contrast', () => callback(shell.high_contrast));
        callback(shell.high_contrast);
        return () => shell.disconnect(id);
    }
    const desktop = new Gio.Settings({ schema_id: 'org.gnome.desktop.a11y.interface' });
    const id = desktop.connect('changed::high-contrast', () => callback(desktop.get_boolean('high-contrast')));
    callback(desktop.get_boolean('high-contrast'));
    return () => desktop.disconnect(id);
}
