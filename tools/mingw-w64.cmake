# Cross build for 64-bit Windows with Debian's mingw-w64 (see tools/build-windows,
# which passes TORVEX_WINDOWS_PREFIX, the libraries it built for Windows, and
# TORVEX_TOOLS_WINEPREFIX, the Wine prefix in which the build runs its tools).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model gives the full C++ standard library (std::thread,
# std::mutex); -static below puts its runtime into the program.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# try_compile projects read this file again without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TORVEX_WINDOWS_PREFIX TORVEX_TOOLS_WINEPREFIX)
set(CMAKE_FIND_ROOT_PATH ${TORVEX_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(Boost_NO_BOOST_CMAKE ON)
set(ENV{PKG_CONFIG_LIBDIR} ${TORVEX_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Sources include both <SDL.h> and <SDL/SDL.h>; the second needs the prefix itself.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${TORVEX_WINDOWS_PREFIX}/include)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${TORVEX_WINDOWS_PREFIX}/include)

# One file per program: no MinGW runtime DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The tools that make shipped data at build time (the font, the built-in action
# file) are built for Windows too and run under Wine, so every tool added
# under tools/ works in this build without a second, native list of them.
set(CMAKE_CROSSCOMPILING_EMULATOR env -u DISPLAY WINEPREFIX=${TORVEX_TOOLS_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= wine)
