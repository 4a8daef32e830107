# bootenv: prints or changes one boot environment variable. Linked statically, so that it needs no
# shared library on the device; sanitizer builds link dynamically, as the sanitizers need.
#
# Included from envstore/CMakeLists.txt rather than being bootenv/CMakeLists.txt: a module folder's
# build directory is build/<module>, and build/bootenv is where the program itself belongs.
add_executable(bootenv ${PROJECT_SOURCE_DIR}/bootenv/main.cpp)
target_link_libraries(bootenv PRIVATE envstore)
set_target_properties(bootenv PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
if(NOT KIOSKER_SANITIZE)
  target_link_options(bootenv PRIVATE -static)
endif()
