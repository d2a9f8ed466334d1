// The program on the session bus: its names, and calls to it that expect no answer.
import Gio from 'gi://Gio';

export const PROGRAM_NAME = 'org.kelvostatus.KelvoStatus';
export const PROGRAM_PATH = '/org/kelvostatus/KelvoStatus';
export const PROGRAM_INTERFACE = 'org.kelvostatus.KelvoStatus';
export const STATUS_INTERFACE = 'org.kelvostatus.KelvoStatus.Status';
// Owned while the extension is enabled: the program then maps no strip of its own.
export const STRIP_NAME = 'org.kelvostatus.KelvoStatus.ShellStrip';

export function callProgram(iface, method) {
    Gio.DBus.session.call(PROGRAM_NAME, PROGRAM_PATH, iface, method, null, null,
        Gio.DBusCallFlags.NO_AUTO_START, -1, null, (connection, result) => {
            try {
                connection.call_finish(result);
            } catch (e) {
                // The program went meanwhile; nothing to do.
            }
        });
}
