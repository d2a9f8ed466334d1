# Part of gnome_extension_e2e.sh (sourced, with the strip shown): what the shell's strip shows and
# tells beyond its place: names for screen readers, the marquee with animations off and on, the
# lamps' marks with high contrast, whole glyphs at scale 1 and 2, the button's menu, and no strip
# over the overview.

# Stage-pixel "x y w h" of a part of the plate (as part() names them).
part_box() {
    gnome_eval "$strip_js const kids = strip.get_first_child().get_children();
const a = {lamp: kids[0], stamp: kids[3], marquee: kids[4], button: kids[5]}['$1'];
const [x, y] = a.get_transformed_position(); const [w, h] = a.get_transformed_size();
[x, y, w, h].map(Math.round).join(' ')" | tr -d '"'
}
waited() { local i; for i in $(seq 1 200); do "$@" && return 0; sleep 0.05; done; return 1; }
# The same for a check that takes its own 0.5 s.
stands_still_soon() { local i; for i in $(seq 1 10); do marquee_stands_still && return 0; done; return 1; }

# Screen readers hear the program's own texts: each lamp's state in words, the time, the summary
# and the button's action.
names() {
    eval_text "$strip_js const Atk = imports.gi.Atk;
strip.get_first_child().get_children().map(a => Atk.Object.prototype.get_name.call(a.get_accessible())).join('|')"
}
spoken_as_published() {
    [ "$(names)" = "$(published '"|".join([l["spoken"] for l in s["lights"]] + [s["stampSpoken"], s["summary"], s["buttonTip"]])')" ]
}
check "the lamps, the time, the marquee and the button have the program's names for screen readers" \
    waited spoken_as_published
names | tr '|' '\n' | sed 's/^/    /'
check "... a lamp's name is its state in words" waited eval 'names | grep -q "^Service 127.0.0.1: unreachable|"'
check "... the button's is its action" waited eval 'names | grep -q "|Show Main Window$"'

# The marquee follows the shell's animations setting: standing still it shows the start of the
# summary cut with an ellipsis, as the program's own strip does.
marquee_state() { # "x ellipsized" of the marquee's first copy
    gnome_eval "$strip_js const l = strip.get_first_child().get_children()[4].get_first_child();
[Math.round(l.translation_x), l.clutter_text.get_layout().is_ellipsized() ? 1 : 0].join(' ')" | tr -d '"'
}
animations() { gnome_eval 'imports.gi.St.Settings.get().enable_animations'; }
marquee_crop() { # FILE: the marquee's pixels now
    local box
    read -r -a box < <(part_box marquee)
    gnome_screenshot "$GNOME_DIR/whole.png" && convert "$GNOME_DIR/whole.png" -crop "${box[2]}x${box[3]}+${box[0]}+${box[1]}" +repage "$1"
}
marquee_stands_still() {
    local first second
    first=$(marquee_state)
    marquee_crop "$GNOME_DIR/still-1.png"
    sleep 0.5
    second=$(marquee_state)
    marquee_crop "$GNOME_DIR/still-2.png"
    [ "$first" = "0 1" ] && [ "$second" = "0 1" ] &&
        [ "$(compare -metric AE "$GNOME_DIR/still-1.png" "$GNOME_DIR/still-2.png" null: 2>&1)" = 0 ]
}
marquee_moves() { local x; x=$(marquee_state); [ "${x#* }" = 0 ] && [ "${x% *}" -lt 0 ]; }
check "the headless shell has animations off" [ "$(animations)" = false ]
check "with animations off the marquee stands still, cut with an ellipsis (0.5 s apart)" marquee_stands_still
cp "$GNOME_DIR/still-1.png" "$artifacts/gnome-extension-marquee-still.png"
# The shell turns them off itself without a GPU; lifted, the desktop's setting decides.
gnome_eval 'imports.gi.St.Settings.get().uninhibit_animations(); true' >/dev/null
if [ "$(animations)" = true ]; then
    check "with animations on it scrolls" waited marquee_moves
    # A new snapshot with the same summary (a refresh round) leaves it where it is: well along
    # before (2.5 s at 40 px/s), still so after.
    along() { local x; x=$(marquee_state); [ "${x#* }" = 0 ] && [ "${x% *}" -lt "$1" ]; }
    for i in $(seq 1 100); do along -100 && break; sleep 0.05; done
    rounds=$(count "refresh round complete")
    gdbus call --session -d org.kelvostatus.KelvoStatus -o /org/kelvostatus/KelvoStatus \
        -m org.kelvostatus.KelvoStatus.Status.RefreshNow >/dev/null
    wait_log "refresh round complete" $((rounds + 1))
    check "... and a refresh round with the same summary does not send it back to its start" along -50
    gsettings set org.gnome.desktop.interface enable-animations false
    check "the desktop's enable-animations off stands it still again" stands_still_soon
    gsettings set org.gnome.desktop.interface enable-animations true
else
    fail "lifting the shell's own inhibition turns animations on"
fi
gnome_eval 'imports.gi.St.Settings.get().inhibit_animations(); true' >/dev/null
stands_still_soon

# High contrast: the lamps get the program's marks on a dark outline (all three are red here:
# ✗, whose strokes cross in the middle).
lamp_middle_red() { # the red channel of the 4x4 pixels in the middle of the first lamp
    local box shot=$GNOME_DIR/lamp.png
    read -r -a box < <(part_box lamp)
    gnome_screenshot "$shot" || return 1
    convert "$shot" -crop "4x4+$((box[0] + box[2] / 2 - 2))+$((box[1] + box[3] / 2 - 2))" +repage -resize '1x1!' \
        -format '%[fx:int(255*r)]' info:
}
lamp_marked() { [ "$(lamp_middle_red)" -lt 200 ]; }
lamp_plain() { [ "$(lamp_middle_red)" -gt 230 ]; }
check "the lamps are plain discs without high contrast" lamp_plain
gsettings set org.gnome.desktop.a11y.interface high-contrast true
check "with high contrast the lamps show their marks" waited lamp_marked
read -r -a lamp < <(part_box lamp)
convert "$GNOME_DIR/lamp.png" -crop "$((lamp[2] * 3 + 24 + 20))x$((lamp[3] + 10))+$((lamp[0] - 10))+$((lamp[1] - 5))" \
    +repage -scale 800% "$artifacts/gnome-extension-lamps-high-contrast.png"
gsettings set org.gnome.desktop.a11y.interface high-contrast false
check "... and plain discs again without" waited lamp_plain

# Every glyph of the summary lies inside the marquee's box (its marks come from a fallback font
# with taller lines than the digits), at scale 1 and 2.
glyph_rows() { # "top bottom height" per copy: its glyphs' ink against the marquee's box, stage pixels
    eval_text "$strip_js const m = strip.get_first_child().get_children()[4];
const [, my] = m.get_transformed_position(); const [, mh] = m.get_transformed_size();
m.get_children().filter(l => l.visible).map(l => { const t = l.clutter_text; const [ink] = t.get_layout().get_pixel_extents();
  const top = t.get_transformed_position()[1] - my + ink.y;
  return [top, top + ink.height, mh].map(Math.round).join(' '); }).join(', ')"
}
glyphs_inside() {
    local rows row
    rows=$(glyph_rows) || return 1
    echo "    glyphs' rows against the box: $rows"
    IFS=, read -r -a rows <<<"$rows"
    for row in "${rows[@]}"; do
        read -r top bottom height <<<"$row"
        [ "$top" -ge 0 ] && [ "$bottom" -le "$height" ] || return 1
    done
}
scale() { gnome_eval "imports.gi.St.ThemeContext.get_for_stage(global.stage).scale_factor = $1; true" >/dev/null; }
check "the summary's glyphs are whole at scale 1" glyphs_inside
scale 2
plate_height_is() { [ "$(plate | cut -d' ' -f5)" = "$1" ]; }
waited plate_height_is 56
check "... and at scale 2" waited glyphs_inside
marquee_crop "$artifacts/gnome-extension-marquee-scale2.png"
scale 1
waited plate_height_is 28

# The button's menu: the summary, one line, then the program's items.
menu_items() { # the open menu's rows: item texts, "-" for a line
    eval_text "const St = imports.gi.St;
const has = (a, name) => a instanceof St.Widget && a.has_style_class_name(name);
const rows = [];
const walk = a => { for (const k of a.get_children()) {
    if (has(k, 'popup-separator-menu-item')) rows.push('-');
    else if (has(k, 'popup-menu-item')) rows.push(k.get_children().filter(c => c instanceof St.Label).map(c => c.text).join(''));
    else walk(k); } };
for (const menu of Main.uiGroup.get_children().filter(c => c.visible && has(c, 'popup-menu-boxpointer'))) {
    const before = rows.length; walk(menu);
    if (!rows.slice(before).includes('Refresh Now')) rows.length = before; }
rows.join('|')"
}
read -r bx by < <(part button)
gnome_click "$bx" "$by" 3
check "a right click opens the button's menu: summary, one line, Refresh Now, Quit" \
    waited eval '[ "$(menu_items)" = "$(published s[\"summary\"])|-|Refresh Now|Quit KelvoStatus" ]'
menu_items | sed "s/^/    /"
gnome_keys 1
waited eval '[ -z "$(menu_items)" ]'

# The overview's search field lies where the strip is: the strip steps aside while it shows.
gnome_eval 'Main.overview.show(); true' >/dev/null
check "the overview hides the strip" plate_shown 0
gnome_eval 'Main.overview.hide(); true' >/dev/null
check "... and it is back after" plate_shown 1
