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

# Not our code: its warnings must not fail a build with -Werror.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(glfw PRIVATE -w)
elseif(MSVC)
  target_compile_options(glfw PRIVATE /w)
endif()
