// The entry point for GNOME Shell 45 and later, which load extensions as ES modules.
import { Extension } from 'resource:///org/gnome/shell/extensions/extension.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as PopupMenu from 'resource:///org/gnome/shell/ui/popupMenu.js';

import { ProgramLink } from './link.js';

export default class KelvoStatusExtension extends Extension {
    enable() {
        this._link = new ProgramLink({ Main, PopupMenu }, this.getSettings());
    }

    disable() {
        this._link.destroy();
        this._link = null;
    }
}
