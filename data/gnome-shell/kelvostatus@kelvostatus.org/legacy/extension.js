/* The entry point for GNOME Shell 43 and 44, which load extensions as legacy scripts. The strip's
 * code is a set of ES modules shared with the 45+ entry; the shell's own modules are still
 * imports.* here, so they are handed over. */
'use strict';

const ExtensionUtils = imports.misc.extensionUtils;
const Main = imports.ui.main;
const PopupMenu = imports.ui.popupMenu;

class LegacyEntry {
    constructor(uuid, dir) {
        this._uuid = uuid;
        this._dir = dir;
        this._link = null;
        this._enables = 0;
    }

    // import() resolves on a later turn of the main loop: a disable meanwhile wins.
    enable() {
        const enables = ++this._enables;
        // Looked up here: it finds the extension by the caller's file on the stack.
        const settings = ExtensionUtils.getSettings();
        import(this._dir.get_child('link.js').get_uri()).then(({ ProgramLink }) => {
            if (enables === this._enables && !this._link)
                this._link = new ProgramLink({ Main, PopupMenu }, settings);
        }).catch(e => logError(e, this._uuid));
    }

    disable() {
        this._enables++;
        if (this._link)
            this._link.destroy();
        this._link = null;
    }
}

function init(meta) {
    return new LegacyEntry(meta.uuid, meta.dir);
}
