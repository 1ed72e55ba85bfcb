#include "platform/window_system.h"

#include "platform/win32_text.h"

void platform_keep_window_libraries()
{
    // The names GLFW 3.3 tries, in its order; only the one it loaded is found.
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll", L"xinput1_2.dll",
                                L"xinput1_1.dll"}) {
        HMODULE module = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &module))
            return;
    }
}
