# Building for 32-bit x86 Linux on a 64-bit x86 Linux machine with Debian's multilib compilers
# (package g++-multilib):
#
#   cmake --preset i686        (or cmake -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake ...)
#
# The programs run on the build machine itself. As in every cross build, GoogleTest is built from
# Debian's sources of it (package googletest), since the installed library is the 64-bit one.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# CMake runs a program of a cross build where the build needs it (the tool, for the examples'
# templates) only through an emulator; here the program runs as it is, behind env.
set(CMAKE_CROSSCOMPILING_EMULATOR env)
