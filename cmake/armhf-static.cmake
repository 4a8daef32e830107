# Included after project() by armhf-toolchain.cmake: libraries are found as static archives.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
