#!/usr/bin/env bash
# The Dear ImGui 1.86, GLFW 3.3.8 and HarfBuzz 6.0.0 sources, from Debian's
# source packages (imgui 1.86+ds-1, glfw3 3.3.8-1, harfbuzz 6.0.0+dfsg-3):
# Dear ImGui and HarfBuzz are compiled from source on every system, GLFW for
# Windows only. For a machine whose network reaches
# Debian's archive but not the projects' own release archives; the README's
# scripts use it.
#
#   scripts/gui-sources.sh [DIR]      (default build/gui-sources)
#
# Unpacks DIR/imgui-1.86, DIR/glfw-3.3.8 and DIR/harfbuzz-6.0.0 (kept and reused when present) and
# prints DIR, for cmake -DFETCHCONTENT_SOURCE_DIR_IMGUI=DIR/imgui-1.86 and
# -DZYL_HARFBUZZ_SOURCE_DIR=DIR/harfbuzz-6.0.0; the
# Windows build scripts call it when given no other sources
# (scripts/gui-source-args.sh). apt gets the packages through a private
# configuration made here (the system's own archives, as deb-src): nothing of
# the system's apt set-up, lists or caches changes. Needs apt-get and
# dpkg-source (dpkg-dev).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# Absolute: apt takes relative paths in its options as relative to its own folders.
dest="$(realpath -m "${1:-$repo/build/gui-sources}")"
imgui_dir="$dest/imgui-1.86"
glfw_dir="$dest/glfw-3.3.8"
harfbuzz_dir="$dest/harfbuzz-6.0.0"
packages=(imgui=1.86+ds-1 glfw3=3.3.8-1 harfbuzz=6.0.0+dfsg-3)
# The upstream archives inside them; glfw3's is the release archive itself,
# imgui's is the release without some examples and fonts ("+ds").
orig_sha256="0dace0e8e57d298eb6e93af12dc19420cb96330832f6495c733b90aeeef11f64  imgui_1.86+ds.orig.tar.xz
f30f42e05f11e5fc62483e513b0488d5bceeab7d9c5da0ffe2252ad81816c713  glfw3_3.3.8.orig.tar.gz
89266cb363e49b6aa999eda04ca25b0d234a69ad9304679631371f4697652368  harfbuzz_6.0.0+dfsg.orig.tar.xz"
# What the builds compile and include (cmake/imgui.cmake, cmake/windows-gui.cmake, src/).
imgui_files=(imgui.h imconfig.h imgui_internal.h imstb_rectpack.h imstb_textedit.h imstb_truetype.h
  imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp
  backends/imgui_impl_glfw.h backends/imgui_impl_glfw.cpp
  backends/imgui_impl_opengl3.h backends/imgui_impl_opengl3.cpp backends/imgui_impl_opengl3_loader.h)
glfw_files=(CMakeLists.txt include/GLFW/glfw3.h src/win32_init.c src/wgl_context.c)
# HarfBuzz in one unit (cmake/harfbuzz.cmake), and its licence for the Windows zip.
harfbuzz_files=(COPYING src/harfbuzz.cc src/hb.h src/hb-version.h)

say() { echo "gui-sources: $*" >&2; }

# Names the files of $2... missing under $1; true when none is.
complete() {
  local dir=$1 f missing=()
  shift
  for f in "$@"; do [ -f "$dir/$f" ] || missing+=("$f"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ -d "$dir" ] && say "$dir lacks ${missing[*]}"
  return 1
}

if complete "$imgui_dir" "${imgui_files[@]}" && complete "$glfw_dir" "${glfw_files[@]}" \
  && complete "$harfbuzz_dir" "${harfbuzz_files[@]}"; then
  echo "$dest"
  exit 0
fi
for tool in apt-get dpkg-source sha256sum; do
  command -v "$tool" >/dev/null || { say "$tool is missing (Debian: apt dpkg-dev coreutils)"; exit 1; }
done

mkdir -p "$dest"
work="$(mktemp -d "$dest/.fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/download"

# The system's archives as source archives: deb822 files with their types
# changed, one-line entries rewritten from deb to deb-src.
: >"$work/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$work/sources.list"
done
apt_opts=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts"
          -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache")
# Root: apt's download user could not write into this private folder.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)

start=$SECONDS
say "reading the source indexes"
apt-get "${apt_opts[@]}" -qq update >&2
say "downloading ${packages[*]}"
(cd "$work/download" && apt-get "${apt_opts[@]}" -qq source --download-only "${packages[@]}" >&2)
(cd "$work/download" && sha256sum --quiet -c - <<<"$orig_sha256" >&2)

# Upstream's files as released: Debian's patches (a Makefile for imgui,
# packaging details for glfw3 and harfbuzz) are not applied. apt has checked every file
# against the archive's signed index already, so dpkg-source need not look
# for the uploader's key.
unpack() {  # DSC DIR FILES...
  local dsc=$1 dir=$2
  shift 2
  dpkg-source --no-check --skip-patches -x "$work/download/$dsc" "$work/$(basename "$dir")" >/dev/null
  complete "$work/$(basename "$dir")" "$@" || { say "the package $dsc lacks files the build needs"; exit 1; }
  rm -rf "$dir"
  mv "$work/$(basename "$dir")" "$dir"
}
unpack imgui_1.86+ds-1.dsc "$imgui_dir" "${imgui_files[@]}"
unpack glfw3_3.3.8-1.dsc "$glfw_dir" "${glfw_files[@]}"
unpack harfbuzz_6.0.0+dfsg-3.dsc "$harfbuzz_dir" "${harfbuzz_files[@]}"
grep -q '^#define HB_VERSION_STRING "6\.0\.0"' "$harfbuzz_dir/src/hb-version.h" \
  || { say "$harfbuzz_dir is not HarfBuzz 6.0.0"; exit 1; }
grep -q '^#define IMGUI_VERSION *"1\.86"' "$imgui_dir/imgui.h" || { say "$imgui_dir/imgui.h is not 1.86"; exit 1; }
say "unpacked in $((SECONDS - start)) s"
echo "$dest"
