# The Windows package, made by `cpack --preset mingw` after `cmake --build --preset mingw` (or
# `cpack -G ZIP` in any Windows build folder): tamro2cpp-VERSION-windows-PROCESSOR.zip, one folder
# of that name with everything that `cmake --install` installs (bin\tamro2cpp.exe,
# bin\tamro2cpp-lsp.exe, include\tamro, lib\cmake\tamro2cpp, share) and the licence. A project
# finds it with find_package(tamro2cpp) and CMAKE_PREFIX_PATH set to that folder.

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

# A project that adds this tree and installs it keeps its own package.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tamro2cpp)
set(CPACK_PACKAGE_VENDOR "The tamro2cpp developers")
set(CPACK_PACKAGE_FILE_NAME "tamro2cpp-${PROJECT_VERSION}-windows-${processor}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
include(CPack)
