# Makes every artifact of a release into one folder, run by the target release_artifacts of the
# release-artifacts preset (`cmake --workflow --preset release-artifacts`):
#
#   tamro2cpp_VERSION_ARCH.deb            the Debian package (the deb workflow, build/deb)
#   tamro2cpp-VERSION-windows-x86_64.zip  the Windows package (the mingw preset, build/mingw)
#   tamro-VERSION.vsix                    the VS Code extension, bundled (editors/, npm)
#   tamro2cpp-VERSION.tar.gz              the sources of the commit checked out (git archive)
#   SHA256SUMS                            the sums of the four, for `sha256sum -c`
#
# and checks them with tests/release/check_artifacts.sh. Each build goes into the build folder that
# its preset names and is brought up to date there, so that one already made (by CI's stages, or
# by hand) is used again.
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -P make_artifacts.cmake

foreach(variable IN ITEMS SOURCE_DIR OUTPUT_DIR VERSION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_artifacts.cmake needs -D${variable}=...")
  endif()
endforeach()

# Runs a command in the source folder; a failure stops the release.
function(run what)
  message(STATUS "${what}")
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}): ${ARGN}")
  endif()
endfunction()

find_program(git git REQUIRED)
execute_process(COMMAND "${git}" status --porcelain --untracked-files=no WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(changes)
  message(WARNING "The checkout has changes that are not committed; the source tarball is of the "
                  "commit, and the other artifacts are built with the changes:\n${changes}")
endif()

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

run("The Debian package" "${CMAKE_COMMAND}" --workflow --preset deb)
file(GLOB deb "${SOURCE_DIR}/build/deb/tamro2cpp_${VERSION}_*.deb")

# The ZIP holds the two programs and the files beside them alone, so only those are built: the
# tests and examples of the mingw preset, which need Wine, are built by its own stage.
if(NOT EXISTS "${SOURCE_DIR}/build/mingw/CMakeCache.txt")
  run("The Windows build" "${CMAKE_COMMAND}" --preset mingw)
endif()
run("The Windows programs" "${CMAKE_COMMAND}" --build --preset mingw --target tamro2cpp tamro2cpp-lsp)
run("The Windows package" "${CMAKE_CPACK_COMMAND}" --preset mingw)
file(GLOB zip "${SOURCE_DIR}/build/mingw/tamro2cpp-${VERSION}-windows-*.zip")

find_program(npm npm REQUIRED)
if(NOT EXISTS "${SOURCE_DIR}/editors/node_modules/.package-lock.json")
  run("The editors' npm packages" "${npm}" --prefix editors ci --no-audit --no-fund)
endif()
run("The VS Code extension" "${npm}" --prefix editors run --silent package -- "${OUTPUT_DIR}/tamro-${VERSION}.vsix")

run("The source tarball" "${git}" archive --format=tar.gz "--prefix=tamro2cpp-${VERSION}/"
    "--output=${OUTPUT_DIR}/tamro2cpp-${VERSION}.tar.gz" HEAD)

foreach(file IN LISTS deb zip)
  file(COPY "${file}" DESTINATION "${OUTPUT_DIR}")
endforeach()

file(GLOB artifacts RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/*")
list(SORT artifacts)
set(sums "")
foreach(name IN LISTS artifacts)
  file(SHA256 "${OUTPUT_DIR}/${name}" sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${OUTPUT_DIR}/SHA256SUMS" "${sums}")

run("The artifacts' check" bash tests/release/check_artifacts.sh "${OUTPUT_DIR}" "${SOURCE_DIR}")
message(STATUS "The release ${VERSION} is in ${OUTPUT_DIR}")
