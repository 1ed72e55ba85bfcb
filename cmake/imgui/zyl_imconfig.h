// Dear ImGui's configuration for zyl_run (cmake/imgui.cmake), the same on
// every system.
#pragma once

// Characters as 32-bit code points: names may hold characters above U+FFFF
// (pictographs, rarer CJK), and they must be typed, searched and drawn whole.
#define IMGUI_USE_WCHAR32

// No demo window is ever shown, so imgui_demo.cpp is not compiled.
#define IMGUI_DISABLE_DEMO_WINDOWS
