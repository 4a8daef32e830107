# Cross-builds for the device (32-bit ARM, hard float) with Debian's cross compiler; libraries come
# from Debian's armhf packages through multiarch (scripts/armhf-deps installs both). Programs are
# linked statically, so the device needs no shared library of ours.
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# The Debian architecture of the package (packaging/CMakeLists.txt).
set(KIOSKER_DEB_ARCHITECTURE armhf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Only the target's libraries and headers; build tools (python3) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static archives only: the platform's defaults prefer shared libraries and are set after this
# file, so the choice is made again once the project has started.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/armhf-static.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# GCC's note that the argument passing of some types changed in GCC 7.1 concerns mixing objects of
# compilers older than that; the programs are built by one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# A static link must also name what FreeType and libpng need themselves (zlib, brotli, libm);
# their armhf pkg-config files know it.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig
          pkg-config --static --libs-only-l freetype2 libpng
  OUTPUT_VARIABLE armhf_static_deps
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE armhf_pkg_config_result)
if(armhf_pkg_config_result EQUAL 0)
  set(CMAKE_CXX_STANDARD_LIBRARIES "${armhf_static_deps}")
endif()
