# A cross build finds no GoogleTest built for its target, so it builds one from
# Debian's source package (googletest, in /usr/src/googletest). The usual
# find_package(GTest) calls of the test folders then find this one.
set(ORVELIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target system when cross-compiling")
if(NOT EXISTS ${ORVELIN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${ORVELIN_GOOGLETEST_SOURCE} (apt-get install googletest)")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)

include(FetchContent)
FetchContent_Declare(GTest SOURCE_DIR ${ORVELIN_GOOGLETEST_SOURCE} OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
