# Warnings and sanitizers for every target, in one place: each target links
# rondax_options.
option(RONDAX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(RONDAX_WERROR "Treat warnings as errors" OFF)

add_library(rondax_options INTERFACE)
target_compile_options(rondax_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(RONDAX_WERROR)
  target_compile_options(rondax_options INTERFACE -Werror)
  # GCC 12 at -O3 warns of overlapping copies inside the standard library's
  # string concatenation, where none can happen: still shown, not fatal.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(rondax_options INTERFACE -Wno-error=restrict)
  endif()
endif()
# The usual hardening of a Linux program: position-independent executables,
# stack protection, fortified C library calls (which need the optimizer, so
# not in Debug builds) and a read-only relocation table bound at start-up.
option(RONDAX_HARDEN "Build with the usual hardening flags" ON)
if(RONDAX_HARDEN)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  target_compile_options(rondax_options INTERFACE -fstack-protector-strong
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  target_link_options(rondax_options INTERFACE LINKER:-z,relro,-z,now)
endif()
if(RONDAX_SANITIZE)
  target_compile_options(rondax_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(rondax_options INTERFACE -fsanitize=address,undefined)
endif()

# One static library per folder of src/, built from every .cc there that is not
# a test; the folder's *_test.cc files form one test binary registered with CTest.
function(rondax_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cc)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*_test.cc)
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cc$")
  add_library(rondax_${name} STATIC ${sources})
  target_include_directories(rondax_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(rondax_${name} PUBLIC rondax_options ${ARG_DEPS})
  if(RONDAX_BUILD_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE rondax_${name} ${ARG_TEST_DEPS} GTest::gtest_main)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
