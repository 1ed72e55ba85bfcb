# Dear ImGui 1.86, compiled from its release sources on every system with our
# own configuration header (cmake/imgui/zyl_imconfig.h: 32-bit ImWchar, so any
# Unicode character can be typed, searched and drawn).
#
# Where the sources come from:
#   -DFETCHCONTENT_SOURCE_DIR_IMGUI=/path/to/imgui-1.86   an unpacked copy
#     (scripts/gui-sources.sh makes one from Debian's source package; the
#     scripts of the README pass it);
#   otherwise the pinned release archive, downloaded and checked.
#
# Result: imgui::imgui, the core with the GLFW backend (its mouse cursors made
# by imgui_glfw_make_cursors, cmake/imgui/zyl_imgui_impl_glfw.h; the shell draws with
# OpenGL itself: src/shell/renderer.cpp), no
# FreeType (stb_truetype rasterises), asserts on. GLFW is the target glfw: made
# from source before this file for Windows (cmake/windows-gui.cmake), else
# Debian's libglfw3-dev.
include_guard(GLOBAL)
include(FetchContent)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)  # unpacked files get the time of unpacking
endif()
if(NOT TARGET glfw)
  find_package(glfw3 3.3 REQUIRED)
endif()

FetchContent_Declare(imgui
  URL      https://github.com/ocornut/imgui/archive/refs/tags/v1.86.tar.gz
  URL_HASH SHA256=6ba6ae8425a19bc52c5e067702c48b70e4403cd339cba02073a462730a63e825)
# Dear ImGui has no CMake project of its own: this only unpacks it.
FetchContent_MakeAvailable(imgui)

foreach(file imgui.h imgui.cpp backends/imgui_impl_glfw.cpp)
  if(NOT EXISTS ${imgui_SOURCE_DIR}/${file})
    message(FATAL_ERROR "Dear ImGui sources at ${imgui_SOURCE_DIR} lack ${file}: "
                        "FETCHCONTENT_SOURCE_DIR_IMGUI must name an unpacked imgui 1.86 release "
                        "(scripts/gui-sources.sh makes one)")
  endif()
endforeach()
file(STRINGS ${imgui_SOURCE_DIR}/imgui.h imgui_version_line REGEX "^#define IMGUI_VERSION +\"")
if(NOT imgui_version_line MATCHES "\"1\\.86\"")
  message(FATAL_ERROR "Dear ImGui at ${imgui_SOURCE_DIR} is not version 1.86 (${imgui_version_line})")
endif()

add_library(zyl_imgui STATIC
  ${imgui_SOURCE_DIR}/imgui.cpp
  ${imgui_SOURCE_DIR}/imgui_draw.cpp
  ${imgui_SOURCE_DIR}/imgui_tables.cpp
  ${imgui_SOURCE_DIR}/imgui_widgets.cpp
  # The GLFW backend, its mouse cursors made when asked (see the file).
  ${CMAKE_CURRENT_LIST_DIR}/imgui/zyl_imgui_impl_glfw.cpp)
# Every file that includes imgui.h must see the same configuration (ImWchar's
# size is part of the types): it goes to the users of the target too.
target_compile_definitions(zyl_imgui PUBLIC IMGUI_USER_CONFIG="zyl_imconfig.h")
# The project's code includes "imgui.h" and "backends/imgui_impl_glfw.h";
# SYSTEM keeps Dear ImGui's warnings out of ours.
target_include_directories(zyl_imgui SYSTEM PUBLIC ${imgui_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/imgui)
target_link_libraries(zyl_imgui PRIVATE glfw)
if(WIN32)
  # The default clipboard functions need user32.
  target_link_libraries(zyl_imgui PUBLIC user32)
endif()
add_library(imgui::imgui ALIAS zyl_imgui)

# Not our code: its warnings (one GCC 12 false positive in imgui_draw.cpp)
# must not fail a build with -Werror.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(zyl_imgui PRIVATE -w)
elseif(MSVC)
  target_compile_options(zyl_imgui PRIVATE /w)
endif()
