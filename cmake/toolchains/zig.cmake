# zig as the C and C++ toolchain, for binaries that run on every Linux,
# Windows and macOS of their processor: zig brings the C library's headers and
# link stubs for any glibc release it is given, musl, mingw-w64's for Windows
# and Apple's libSystem stubs for macOS, and builds LLVM's libc++, libc++abi
# and libunwind for the target and links them in statically.
#
#   cmake -S . -B B -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/zig.cmake -DONRAMP_ZIG_TARGET=TARGET
#
# TARGET is zig's target triple, ARCH x86_64 or aarch64:
#   ARCH-linux-gnu.2.17   glibc 2.17 and newer (any glibc release; without one, zig's default)
#   ARCH-linux-musl       musl, linked statically
#   ARCH-windows-gnu      Windows, on the Universal C Runtime (mingw-w64)
#   ARCH-macos.11.0       macOS 11.0 and newer; the release is always given,
#                         since without one zig builds for its newest macOS
# ONRAMP_ZIG is the zig program, by default the pinned one of
# scripts/pins/wheel-tools.txt (below). Boost.JSON is built from its headers
# (ONRAMP_BOOST_JSON_HEADER_ONLY): a Boost library built by GCC for libstdc++
# does not link with libc++. Release builds are stripped when linked.
include_guard(GLOBAL)

set(ONRAMP_ZIG_TARGET "" CACHE STRING "zig's target triple, e.g. x86_64-linux-gnu.2.17, x86_64-windows-gnu or aarch64-macos.11.0")
set(ONRAMP_ZIG "" CACHE FILEPATH "The zig program")
# try_compile runs in a project of its own that reads this file again: it
# gets the target and the program from here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ONRAMP_ZIG_TARGET ONRAMP_ZIG)

if(ONRAMP_ZIG_TARGET MATCHES "^(x86_64|aarch64)-linux-(gnu(\\.[0-9]+\\.[0-9]+)?|musl)$")
  set(onramp_zig_system Linux)
elseif(ONRAMP_ZIG_TARGET MATCHES "^(x86_64|aarch64)-windows-gnu$")
  set(onramp_zig_system Windows)
elseif(ONRAMP_ZIG_TARGET MATCHES "^(x86_64|aarch64)-macos\\.([0-9]+\\.[0-9]+)$")
  set(onramp_zig_system Darwin)
  set(onramp_macos_release ${CMAKE_MATCH_2})
else()
  message(FATAL_ERROR "zig.cmake: set ONRAMP_ZIG_TARGET to ARCH-linux-gnu.GLIBC, ARCH-linux-musl, "
                      "ARCH-windows-gnu or ARCH-macos.RELEASE, ARCH x86_64 or aarch64 "
                      "(e.g. -DONRAMP_ZIG_TARGET=x86_64-linux-gnu.2.17 or aarch64-macos.11.0); "
                      "it is '${ONRAMP_ZIG_TARGET}'")
endif()
string(REGEX REPLACE "-.*" "" onramp_zig_arch "${ONRAMP_ZIG_TARGET}")

# The default zig: the one of the pinned ziglang package, when
# scripts/python-tools.sh has it installed (that script alone knows where its
# environments are), else the first on PATH. An unpacked sdist has no scripts/.
if(NOT ONRAMP_ZIG)
  set(onramp_python_tools "${CMAKE_CURRENT_LIST_DIR}/../../scripts/python-tools.sh")
  set(onramp_wheel_tools "${CMAKE_CURRENT_LIST_DIR}/../../scripts/pins/wheel-tools.txt")
  set(onramp_cached_zig "")
  if(EXISTS "${onramp_python_tools}" AND EXISTS "${onramp_wheel_tools}")
    execute_process(COMMAND sh "${onramp_python_tools}" --installed "${onramp_wheel_tools}"
                    OUTPUT_VARIABLE onramp_tools_bin OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE onramp_tools_status ERROR_QUIET)
    if(onramp_tools_status EQUAL 0)
      execute_process(COMMAND "${onramp_tools_bin}/python" -c
                              "import os, ziglang; print(os.path.join(os.path.dirname(ziglang.__file__), 'zig'))"
                      OUTPUT_VARIABLE onramp_cached_zig OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(onramp_cached_zig AND EXISTS "${onramp_cached_zig}")
    set(ONRAMP_ZIG "${onramp_cached_zig}" CACHE FILEPATH "The zig program" FORCE)
  else()
    find_program(onramp_zig_on_path zig)
    if(NOT onramp_zig_on_path)
      message(FATAL_ERROR "zig.cmake: the pinned zig is not installed (scripts/python-tools.sh "
                          "scripts/pins/wheel-tools.txt installs it) and there is none on PATH; "
                          "or give the program with -DONRAMP_ZIG=PATH")
    endif()
    set(ONRAMP_ZIG "${onramp_zig_on_path}" CACHE FILEPATH "The zig program" FORCE)
  endif()
endif()

set(CMAKE_SYSTEM_NAME ${onramp_zig_system})
set(CMAKE_SYSTEM_PROCESSOR ${onramp_zig_arch})
# CMake's Darwin platform turns this into -mmacosx-version-min, the same
# release the triple gives zig; the two must not differ.
if(onramp_zig_system STREQUAL "Darwin")
  set(CMAKE_OSX_DEPLOYMENT_TARGET ${onramp_macos_release} CACHE STRING "The oldest macOS the build runs on" FORCE)
endif()

# The compiler is "zig c++ -target TARGET": the words after the program are
# passed on every call, compiling and linking alike.
set(CMAKE_C_COMPILER "${ONRAMP_ZIG}" cc -target ${ONRAMP_ZIG_TARGET})
set(CMAKE_CXX_COMPILER "${ONRAMP_ZIG}" c++ -target ${ONRAMP_ZIG_TARGET})
# Static libraries with zig's own archiver, which knows every target's
# objects (the machine's binutils may not).
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "\"${ONRAMP_ZIG}\" ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "\"${ONRAMP_ZIG}\" ar q <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "\"${ONRAMP_ZIG}\" ranlib <TARGET>")
endforeach()

# Position-independent, as Debian's GCC builds its programs, and musl
# builds static-pie: they need nothing at run time, not even a dynamic
# loader. Windows and macOS executables are position-independent anyway
# (zig links PE images with dynamic base and Mach-O with MH_PIE), and -pie
# is an ELF linker's flag. Release builds are stripped when linked.
set(CMAKE_C_FLAGS_INIT "")
if(onramp_zig_system STREQUAL "Linux")
  set(CMAKE_C_FLAGS_INIT "-fPIE")
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-pie")
  if(ONRAMP_ZIG_TARGET MATCHES "-musl$")
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static")
  endif()
elseif(onramp_zig_system STREQUAL "Darwin")
  # A call into the C library that the deployment target's macOS lacks
  # becomes a weak import, a null call on every older macOS: an error
  # instead, unless the call is guarded by __builtin_available.
  set(CMAKE_C_FLAGS_INIT "-Werror=unguarded-availability-new")
endif()
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
# zig builds its C++ runtime for each set of flags a link is given, and the
# compiler checks link with these flags alone: without an -O there, it builds
# an unoptimised runtime (and a UBSan one) that the Release build never links.
# With -O3, the Release build's own anyway, a target with zig's cache empty
# builds in about a sixth less CPU time, to the same bytes.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  string(APPEND CMAKE_C_FLAGS_INIT " -O3")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -O3")
endif()
# -s drops the symbols of ELF and PE images; zig's Mach-O linker drops only
# the debug information for it, and -x the local symbols, most of the rest.
# The arm64 binary's ad-hoc code signature is written after both, so it
# stays valid.
set(onramp_strip "-s")
if(onramp_zig_system STREQUAL "Darwin")
  string(APPEND onramp_strip " -Wl,-x")
endif()
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "${onramp_strip}")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "${onramp_strip}")
# zig's driver hands clang -O2 for every optimised build, whatever -O it is
# given, and keeps the frame pointer. Release gets the -O3 it asks for
# (there clang inlines more of the JSON handler's callbacks into the
# parser's loops) and, as GCC's optimised builds, the frame pointer's
# register for the code: about 13 % fewer instructions on a large input.
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELEASE_INIT "-Xclang -O3 -fomit-frame-pointer")
  set(CMAKE_${lang}_FLAGS_MINSIZEREL_INIT "-fomit-frame-pointer")
endforeach()

# Debian's libboost_json.a is built by GCC against libstdc++.
set(ONRAMP_BOOST_JSON_HEADER_ONLY ON CACHE BOOL "Build Boost.JSON from its headers instead of linking its library")

# cmake --install --strip (as scikit-build-core installs) runs CMAKE_STRIP
# on the binary. For another processor binutils' strip cannot read it;
# llvm-strip can, where it is installed, else the install strips nothing,
# which leaves Release builds as they are, stripped already. Windows and
# macOS builds are left as the link made them: for macOS the install would
# call strip -u -r, which llvm-strip does not take, and rewriting the arm64
# binary would mean signing it again. Linux binaries for another processor
# run under qemu's user mode emulation, when it is installed (Debian's
# qemu-user-static), e.g. for the catalogue; glibc builds with the target's
# dynamic loader and C library from Debian's cross packages
# (libc6-arm64-cross for aarch64).
cmake_host_system_information(RESULT onramp_host_arch QUERY OS_PLATFORM)
if(NOT onramp_zig_system STREQUAL "Linux")
  find_program(CMAKE_STRIP NAMES true)
elseif(NOT onramp_host_arch STREQUAL onramp_zig_arch)
  find_program(CMAKE_STRIP NAMES llvm-strip true)
  find_program(ONRAMP_QEMU_${onramp_zig_arch} qemu-${onramp_zig_arch}-static)
  if(ONRAMP_QEMU_${onramp_zig_arch})
    set(CMAKE_CROSSCOMPILING_EMULATOR "${ONRAMP_QEMU_${onramp_zig_arch}}")
    if(ONRAMP_ZIG_TARGET MATCHES "-gnu" AND IS_DIRECTORY /usr/${onramp_zig_arch}-linux-gnu/lib)
      list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L /usr/${onramp_zig_arch}-linux-gnu)
    endif()
  endif()
endif()
