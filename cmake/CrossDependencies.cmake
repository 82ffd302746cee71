# Debian packages CLI11 and GoogleTest for the build machine only. For a cross build, CLI11 is
# used from its headers alone (not through its CMake package, which would put all of /usr/include
# on the target's include path) and GoogleTest is built from Debian's sources of it.
set(TESSIVAR_CLI11_HEADERS /usr/include/CLI CACHE PATH "CLI11's header folder (CLI/CLI.hpp)")
set(TESSIVAR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")

if(NOT EXISTS ${TESSIVAR_CLI11_HEADERS}/CLI.hpp)
  message(FATAL_ERROR "No CLI11 headers at ${TESSIVAR_CLI11_HEADERS} (Debian: libcli11-dev)")
endif()
# A folder of its own that holds only CLI/.
set(cli11_include ${CMAKE_BINARY_DIR}/cross-include/cli11)
file(MAKE_DIRECTORY ${cli11_include})
file(CREATE_LINK ${TESSIVAR_CLI11_HEADERS} ${cli11_include}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${cli11_include})

if(TESSIVAR_BUILD_TESTS)
  if(NOT EXISTS ${TESSIVAR_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources at ${TESSIVAR_GOOGLETEST_SOURCE} (Debian: googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main.
  add_subdirectory(${TESSIVAR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
