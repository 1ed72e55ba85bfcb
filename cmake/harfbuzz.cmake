# HarfBuzz 6.0.0, the text shaper, compiled from its sources on every system
# as one unit (src/harfbuzz.cc): no FreeType, GLib, ICU or system shaper (those
# parts compile only with their HAVE_* macros, which are not set). Its own
# Unicode functions and OpenType code shape from the font bytes we give it.
#
# Where the sources come from:
#   -DFETCHCONTENT_SOURCE_DIR_HARFBUZZ=/path/to/harfbuzz-6.0.0   an unpacked copy
#     (scripts/gui-sources.sh makes one from Debian's source package; the
#     scripts of the README pass it);
#   otherwise Debian's upstream archive of it, downloaded and checked.
#
# Result: harfbuzz::harfbuzz, a static library; its headers as <hb.h>.
include_guard(GLOBAL)
include(FetchContent)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)
endif()

FetchContent_Declare(harfbuzz
  URL      https://deb.debian.org/debian/pool/main/h/harfbuzz/harfbuzz_6.0.0+dfsg.orig.tar.xz
  URL_HASH SHA256=89266cb363e49b6aa999eda04ca25b0d234a69ad9304679631371f4697652368)
# Only unpacked: its own build (meson, or its CMake file with options) is not used.
FetchContent_GetProperties(harfbuzz)
if(NOT harfbuzz_POPULATED)
  FetchContent_Populate(harfbuzz)
endif()

file(STRINGS ${harfbuzz_SOURCE_DIR}/src/hb-version.h harfbuzz_version_line REGEX "^#define HB_VERSION_STRING ")
if(NOT harfbuzz_version_line MATCHES "\"6\\.0\\.0\"")
  message(FATAL_ERROR "HarfBuzz at ${harfbuzz_SOURCE_DIR} is not version 6.0.0 (${harfbuzz_version_line}); "
                      "FETCHCONTENT_SOURCE_DIR_HARFBUZZ must name an unpacked harfbuzz 6.0.0 "
                      "(scripts/gui-sources.sh makes one)")
endif()

# Its own target: one heavy unit, compiled once whatever links it.
add_library(zyl_harfbuzz STATIC ${harfbuzz_SOURCE_DIR}/src/harfbuzz.cc)
target_include_directories(zyl_harfbuzz SYSTEM PUBLIC ${harfbuzz_SOURCE_DIR}/src)
find_package(Threads REQUIRED)
target_link_libraries(zyl_harfbuzz PUBLIC Threads::Threads)
set_target_properties(zyl_harfbuzz PROPERTIES CXX_EXTENSIONS OFF)
# Not our code: its warnings must not fail a build with -Werror.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(zyl_harfbuzz PRIVATE -w -fno-exceptions -fno-rtti -fno-threadsafe-statics)
elseif(MSVC)
  target_compile_options(zyl_harfbuzz PRIVATE /w)
endif()
add_library(harfbuzz::harfbuzz ALIAS zyl_harfbuzz)
