# The release zip for Windows users, made by cpack (scripts/package-windows.sh):
# zyl_run-<version>-windows-x64.zip, one folder holding the three programs, an
# example configuration with its schema, a README for users and the licences
# of Dear ImGui, GLFW and HarfBuzz (from the sources the build unpacked).
include_guard(GLOBAL)

install(TARGETS zyl_run zyl_run_check zyl_run_import RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/dist/windows/config_zyl_run.json
              ${PROJECT_SOURCE_DIR}/config_zyl_run.schema.json
              ${PROJECT_SOURCE_DIR}/dist/windows/README.txt
        DESTINATION .)
install(FILES ${imgui_SOURCE_DIR}/LICENSE.txt DESTINATION licenses RENAME Dear-ImGui-LICENSE.txt)
install(FILES ${glfw_SOURCE_DIR}/LICENSE.md DESTINATION licenses RENAME GLFW-LICENSE.txt)
install(FILES ${harfbuzz_SOURCE_DIR}/COPYING DESTINATION licenses RENAME HarfBuzz-LICENSE.txt)

# Packing builds what it installs and nothing else (not the tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zyl_run-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)  # no debug information for users
include(CPack)
