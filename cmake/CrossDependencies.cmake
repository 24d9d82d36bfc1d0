# SPDX-License-Identifier: Apache-2.0
# The libraries a cross build cannot take from the host: GoogleTest is built
# from Debian's sources with the cross compiler, and nlohmann/json (headers
# only) is reached through a folder of the build that holds nothing else, so
# the host's /usr/include never joins the Windows include path.

set(ZEMBRILL_JSON_HEADERS /usr/include/nlohmann CACHE PATH "Folder of the nlohmann/json headers")
set(ZEMBRILL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source folder")

if(NOT EXISTS ${ZEMBRILL_JSON_HEADERS}/json.hpp)
  message(FATAL_ERROR "No nlohmann/json headers in ${ZEMBRILL_JSON_HEADERS} (package nlohmann-json3-dev)")
endif()
set(zembrill_json_root ${CMAKE_BINARY_DIR}/json-headers)
file(REMOVE_RECURSE ${zembrill_json_root})
file(COPY ${ZEMBRILL_JSON_HEADERS}/ DESTINATION ${zembrill_json_root}/nlohmann)
add_library(nlohmann_json INTERFACE)
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${zembrill_json_root})

if(ZEMBRILL_BUILD_TESTS)
  if(NOT EXISTS ${ZEMBRILL_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${ZEMBRILL_GTEST_SOURCE} (package googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZEMBRILL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
