# Flags every project target gets. Floating-point results must be reproducible bit for
# bit (the encoder's streams are fixed to the byte), so the compiler may neither fuse
# multiply-adds nor reorder arithmetic: -ffp-contract=off and never -ffast-math.
add_library(pictora_flags INTERFACE)
target_compile_options(pictora_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -ffp-contract=off -fno-fast-math)
if(PICTORA_WERROR)
  target_compile_options(pictora_flags INTERFACE -Werror)
endif()
if(PICTORA_SANITIZE)
  target_compile_options(pictora_flags INTERFACE -fsanitize=${PICTORA_SANITIZE} -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(pictora_flags INTERFACE -fsanitize=${PICTORA_SANITIZE})
endif()

# Adds a library for one subsystem under src/: every .cc in its folder (subfolders too,
# except those named in EXCLUDE, which are targets of their own), the folder above as
# include root so that code writes #include "base/failure.h".
function(pictora_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  foreach(folder ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  add_library(pictora_${name} STATIC ${sources})
  target_include_directories(pictora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(pictora_${name} PUBLIC pictora_flags ${ARG_DEPS})
endfunction()

# Adds one GoogleTest executable per subsystem: every .cc under tests/<name>/.
function(pictora_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
endfunction()
