# Dear ImGui and GLFW for the Windows build of the window. Debian provides
# both for Linux only, so Windows builds compile them from their release
# sources, pinned to the versions Linux uses (Dear ImGui 1.86, GLFW 3.3.8).
#
# With a network nothing is needed: the archives are downloaded and checked.
# Without one, point CMake at unpacked copies of the same releases:
#   -DFETCHCONTENT_SOURCE_DIR_IMGUI=/path/to/imgui-1.86
#   -DFETCHCONTENT_SOURCE_DIR_GLFW=/path/to/glfw-3.3.8
#
# Result: the targets glfw (static) and imgui::imgui (core plus the GLFW and
# OpenGL 3 backends), configured like Debian's libimgui: 16-bit ImWchar, no
# FreeType (stb_truetype rasterises), asserts on.
include_guard(GLOBAL)
include(FetchContent)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)  # unpacked files get the time of unpacking
endif()

FetchContent_Declare(imgui
  URL      https://github.com/ocornut/imgui/archive/refs/tags/v1.86.tar.gz
  URL_HASH SHA256=6ba6ae8425a19bc52c5e067702c48b70e4403cd339cba02073a462730a63e825)
FetchContent_Declare(glfw
  URL      https://github.com/glfw/glfw/archive/refs/tags/3.3.8.tar.gz
  URL_HASH SHA256=f30f42e05f11e5fc62483e513b0488d5bceeab7d9c5da0ffe2252ad81816c713)

# GLFW's own options: the library alone, static, nothing installed.
set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)

# Dear ImGui has no CMake project of its own: this only unpacks it.
FetchContent_MakeAvailable(glfw imgui)

foreach(file imgui.h imgui.cpp backends/imgui_impl_glfw.cpp backends/imgui_impl_opengl3.cpp)
  if(NOT EXISTS ${imgui_SOURCE_DIR}/${file})
    message(FATAL_ERROR "Dear ImGui sources at ${imgui_SOURCE_DIR} lack ${file}: "
                        "FETCHCONTENT_SOURCE_DIR_IMGUI must name an unpacked imgui 1.86 release")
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
  ${imgui_SOURCE_DIR}/imgui_demo.cpp
  ${imgui_SOURCE_DIR}/backends/imgui_impl_glfw.cpp
  ${imgui_SOURCE_DIR}/backends/imgui_impl_opengl3.cpp)
# The project's code includes "imgui.h" and "backends/imgui_impl_glfw.h", as
# with Debian's include directory; SYSTEM keeps its warnings out of ours.
target_include_directories(zyl_imgui SYSTEM PUBLIC ${imgui_SOURCE_DIR})
target_link_libraries(zyl_imgui PRIVATE glfw)
if(WIN32)
  # The OpenGL 3 backend loads its functions itself through opengl32;
  # the default clipboard functions need user32.
  target_link_libraries(zyl_imgui PUBLIC opengl32 user32)
endif()
add_library(imgui::imgui ALIAS zyl_imgui)

# Not our code: its warnings (one GCC 12 false positive in imgui_draw.cpp)
# must not fail a build with -Werror.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(zyl_imgui PRIVATE -w)
  target_compile_options(glfw PRIVATE -w)
elseif(MSVC)
  target_compile_options(zyl_imgui PRIVATE /w)
  target_compile_options(glfw PRIVATE /w)
endif()
