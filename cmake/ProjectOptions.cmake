# SPDX-License-Identifier: Apache-2.0
# Warnings and sanitizers live on small interface targets linked PRIVATE,
# so nothing leaks into consumers and nothing is set directory-wide.
add_library(zembrill_warnings INTERFACE)
target_compile_options(zembrill_warnings INTERFACE -Wall -Wextra -Wpedantic)

# The checks Debian builds its own programs with, on the optimised Linux
# builds that are packaged: fortified libc calls (they need optimisation),
# stack guards, and relocations made read-only before main.
add_library(zembrill_hardening INTERFACE)
if(NOT WIN32)
  target_compile_options(zembrill_hardening INTERFACE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2> -fstack-protector-strong)
  target_link_options(zembrill_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

add_library(zembrill_sanitizers INTERFACE)
if(ZEMBRILL_SANITIZERS)
  target_compile_options(zembrill_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(zembrill_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# One library per layer, with the flags every layer shares.
function(zembrill_add_library name)
  add_library(zembrill_${name} STATIC ${ARGN})
  add_library(zembrill::${name} ALIAS zembrill_${name})
  target_include_directories(zembrill_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zembrill_${name} PRIVATE zembrill_warnings zembrill_hardening zembrill_sanitizers)
endfunction()
