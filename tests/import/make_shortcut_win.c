/* Makes a shortcut the way Windows programs do, through the shell's own
   IShellLinkW and IPersistFile, in the user's Start-menu program folder:
     make_shortcut_win.exe FOLDER NAME TARGET WORKING_DIR [ARGUMENTS]
   writes <Start Menu\Programs>\FOLDER\NAME.lnk and prints its path (UTF-8).
   Built for the Windows program's tests (tests/import/CMakeLists.txt). */
#define COBJMACROS
#include <stdio.h>
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 5)
        return 2;
    wchar_t path[MAX_PATH * 2];
    if (FAILED(SHGetFolderPathW(NULL, CSIDL_PROGRAMS, NULL, SHGFP_TYPE_CURRENT, path)))
        return 1;
    wcscat(path, L"\\");
    wcscat(path, argv[1]);
    CreateDirectoryW(path, NULL);
    wcscat(path, L"\\");
    wcscat(path, argv[2]);
    wcscat(path, L".lnk");

    if (FAILED(CoInitialize(NULL)))
        return 1;
    IShellLinkW* link = NULL;
    IPersistFile* file = NULL;
    int status = 1;
    if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void**)&link)) &&
        SUCCEEDED(IShellLinkW_SetPath(link, argv[3])) && SUCCEEDED(IShellLinkW_SetWorkingDirectory(link, argv[4])) &&
        (argc < 6 || SUCCEEDED(IShellLinkW_SetArguments(link, argv[5]))) &&
        SUCCEEDED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void**)&file)) &&
        SUCCEEDED(IPersistFile_Save(file, path, TRUE))) {
        char out[MAX_PATH * 8];
        WideCharToMultiByte(CP_UTF8, 0, path, -1, out, sizeof out, NULL, NULL);
        printf("%s\n", out);
        status = 0;
    }
    if (file)
        IPersistFile_Release(file);
    if (link)
        IShellLinkW_Release(link);
    CoUninitialize();
    return status;
}
