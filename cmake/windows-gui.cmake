# GLFW for the Windows build of the window. Debian provides it for Linux only,
# so Windows builds compile it from its release sources, pinned to the
# version Linux uses (GLFW 3.3.8). Dear ImGui is built from source on every
# system (cmake/imgui.cmake).
#
# With a network nothing is needed: the archive is downloaded and checked.
# Without one, point CMake at an unpacked copy of the same release:
#   -DFETCHCONTENT_SOURCE_DIR_GLFW=/path/to/glfw-3.3.8
#
# Result: the target glfw (static).
include_guard(GLOBAL)
include(FetchContent)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)  # unpacked files get the time of unpacking
endif()

FetchContent_Declare(glfw
  URL      https://github.com/glfw/glfw/archive/refs/tags/3.3.8.tar.gz
  URL_HASH SHA256=f30f42e05f11e5fc62483e513b0488d5bceeab7d9c5da0ffe2252ad81816c713)

# GLFW's own options: the library alone, static, nothing installed.
set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
FetchContent_MakeAvailable(glfw)

# The launcher reads no joysticks, and GLFW 3.3 opens them in glfwInit:
# DirectInput 8 and XInput are loaded and DirectInput's game controllers
# enumerated before the window can start (seconds with some HID devices on
# Windows, as GLFW's own reports say, which 3.4 mends by opening them at
# first use; under Wine 5 MiB of memory, the HID stack's libraries and a
# thread of theirs). So GLFW's platform start is compiled from a copy that
# loads neither library: GLFW then sees no joysticks, as on a system that
# has neither, and nothing else of it changes.
set(zyl_glfw_init "${glfw_SOURCE_DIR}/src/win32_init.c")
file(READ "${zyl_glfw_init}" zyl_glfw_text)
set(zyl_glfw_patched "${zyl_glfw_text}")
string(REPLACE "LoadLibraryA(\"dinput8.dll\")" "NULL /* no joysticks */" zyl_glfw_patched "${zyl_glfw_patched}")
string(REGEX REPLACE "\"xinput1_4\\.dll\",[^N]*NULL" "NULL /* no joysticks */" zyl_glfw_patched "${zyl_glfw_patched}")
string(REGEX MATCHALL "no joysticks" zyl_glfw_changes "${zyl_glfw_patched}")
list(LENGTH zyl_glfw_changes zyl_glfw_changed)
if(NOT zyl_glfw_changed EQUAL 2)
  message(FATAL_ERROR "${zyl_glfw_init}: not GLFW 3.3.8's loading of DirectInput 8 and XInput")
endif()
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/glfw-no-joysticks/win32_init.c" CONTENT "${zyl_glfw_patched}" @ONLY)
get_target_property(zyl_glfw_sources glfw SOURCES)
list(TRANSFORM zyl_glfw_sources REPLACE "^(.*/)?win32_init\\.c$" "${CMAKE_BINARY_DIR}/glfw-no-joysticks/win32_init.c")
set_property(TARGET glfw PROPERTY SOURCES ${zyl_glfw_sources})

# Not our code: its warnings must not fail a build with -Werror.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(glfw PRIVATE -w)
elseif(MSVC)
  target_compile_options(glfw PRIVATE /w)
endif()
