# The private Wine prefix that the Windows program's tests run in
# (scripts/test-windows-gui.sh, scripts/repeat-typeahead.sh): in a new
# temporary folder, with Wine's virtual desktop and the test fonts installed as
# Windows installs fonts. Sourced by bash from the repository's top:
#
#   . scripts/wine-test-prefix.sh
#   wine_test_prefix_env                        # wine_root, WINEPREFIX, FONTCONFIG_FILE, cmake/wine-env.sh
#   trap 'wine_session_stop; rm -rf "$wine_root"' EXIT
#   wine_test_prefix_create NAME                # NAME: the script, for its messages

wine_test_prefix_env() {
  wine_root="$(mktemp -d)"
  export WINEPREFIX="$wine_root/prefix"
  # Wine adds the host's fonts (through fontconfig) to every prefix; an empty
  # fontconfig configuration keeps them out, so the prefix has only the fonts
  # registered in it below, as a Windows machine has only its installed ones.
  export FONTCONFIG_FILE="$wine_root/no-fonts.conf"
  printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$FONTCONFIG_FILE"
  . cmake/wine-env.sh
}

wine_test_prefix_create() {
  local font_packages font_files start f
  # The test fonts: names in Latin, Greek, Cyrillic, Hebrew, Arabic (DejaVu),
  # CJK and Hangul (WenQuanYi), Thai, Devanagari and Bengali (FreeFont),
  # pictographs (Symbola).
  font_packages=(fonts-dejavu-core fonts-wqy-microhei fonts-freefont-ttf fonts-symbola)
  mapfile -t font_files < <(dpkg -L "${font_packages[@]}" | grep -E '\.(ttf|ttc|otf)$')
  [ ${#font_files[@]} -ge ${#font_packages[@]} ] || { echo "$1: fonts missing (${font_packages[*]})" >&2; exit 1; }
  # And for the shaping test's names, the scripts those lack (Noto): Tamil, Khmer, Myanmar.
  mapfile -t -O ${#font_files[@]} font_files < <(dpkg -L fonts-noto-core | grep -E '/NotoSans(Tamil|Khmer|Myanmar)-(Regular|Bold)\.ttf$')

  # The prefix, with Wine's virtual desktop as the default desktop.
  echo "Creating a Wine prefix in $WINEPREFIX"
  start=$SECONDS
  wine_prefix_virtual_desktop
  # Installed as Windows installs fonts: the files in the Fonts folder, each
  # named in the registry's Fonts key (where DirectWrite's system collection
  # finds them).
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\n'
    for f in "${font_files[@]}"; do
      cp "$f" "$WINEPREFIX/drive_c/windows/Fonts/"
      printf '"%s (TrueType)"="%s"\n' "$(basename "$f")" "$(basename "$f")"
    done
  } >"$wine_root/fonts.reg"
  (cd "$wine_root" && wine regedit /S fonts.reg >>"$wine_log" 2>&1)
  wineserver -w
  echo "  prefix ready in $((SECONDS - start)) s (${#font_files[@]} fonts)"
}
