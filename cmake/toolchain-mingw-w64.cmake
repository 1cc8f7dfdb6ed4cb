# Cross build for Windows x64 with Debian's MinGW-w64 (posix thread model, so
# std::mutex and std::thread work). Use:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64.cmake \
#         -DZALT_WIN_DEPS=<prefix holding the static libpng and googletest>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZALT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZALT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZALT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZALT_MINGW_TRIPLE}-windres)

# The libraries built for this target by tools/windows/build-libpng.sh live
# beside the MinGW sysroot (where Debian's static zlib is).
set(ZALT_WIN_DEPS "" CACHE PATH "Prefix of the static libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${ZALT_MINGW_TRIPLE})
if(ZALT_WIN_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ZALT_WIN_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: a Windows host has none of the MinGW DLLs (and
# libz.dll.a would also end in ".a").
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)

# ctest runs the cross-built programs through Wine, each under a time limit
# (tools/windows/run-tests.sh makes the prefix and the display first).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/windows/wine-run.sh)
