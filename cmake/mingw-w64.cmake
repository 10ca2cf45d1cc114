# Cross-compiles rostrix.exe for 64-bit Windows from Debian, with the
# compilers of the package g++-mingw-w64-x86-64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The tests and the build-time sample maker run through Wine (package wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROSTRIX_MINGW_PREFIX x86_64-w64-mingw32)
# The "posix" variants: their C++ library has std::thread and std::mutex,
# which GoogleTest needs (the default "win32" ones lack them in GCC 12).
set(CMAKE_C_COMPILER ${ROSTRIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ROSTRIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ROSTRIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ROSTRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable, the tests and the sample maker included, carries its C++
# runtime: otherwise each needs libstdc++-6.dll and libgcc_s_seh-1.dll beside
# it, which no Windows system has, and fails to start without saying why.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# Without this the linker writes the time of the link into every executable,
# and two builds of one commit differ.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--no-insert-timestamp")

# Debian's Wine loader is not on PATH; `wine` (a wrapper script) is.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(EXISTS /usr/lib/wine/wine64)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
  else()
    find_program(ROSTRIX_WINE NAMES wine64 wine)
    if(ROSTRIX_WINE)
      set(CMAKE_CROSSCOMPILING_EMULATOR ${ROSTRIX_WINE})
    endif()
  endif()
endif()
