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

# Adds the library pictora_<name> of one part of the code under src/ and exports only its
# public headers. Its own sources see the whole src/ root (code writes
# #include "base/failure.h"); what links it sees only the headers listed in
# PUBLIC_HEADERS (paths under src/), staged as links under build/include/<name>/. Its
# public headers and DEPS are recorded for the layering test (tests/layering, see
# pictora_write_layering), which keeps every include in src/ on the parts it links and off
# their private files.
#   DEPS: the libraries whose headers it may include (and links).
#   SOURCES: the .cc files (default: every .cc in the folder and its subfolders, except
#   the subfolders named in EXCLUDE, which are targets of their own).
#   PLATFORM_HEADERS: private headers that the other parts of the platform may include
#   too (the drawing layer's objects and surfaces, which the text engine's calls extend);
#   they are not exported.
function(pictora_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;EXCLUDE;PUBLIC_HEADERS;PLATFORM_HEADERS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(NOT sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
    foreach(folder ${ARG_EXCLUDE})
      list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
    endforeach()
  endif()
  add_library(pictora_${name} STATIC ${sources})
  if(NOT ARG_PUBLIC_HEADERS)
    message(FATAL_ERROR "pictora_${name}: name the headers other parts may include in PUBLIC_HEADERS")
  endif()
  set(staged ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${staged})
  foreach(header ${ARG_PUBLIC_HEADERS})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${header})
      message(FATAL_ERROR "pictora_${name}: public header src/${header} does not exist")
    endif()
    get_filename_component(folder ${staged}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${staged}/${header} SYMBOLIC)
    set_property(GLOBAL APPEND PROPERTY PICTORA_PUBLIC_HEADERS "${name}:${header}")
  endforeach()
  foreach(header ${ARG_PLATFORM_HEADERS})
    set_property(GLOBAL APPEND PROPERTY PICTORA_PLATFORM_HEADERS "${name}:${header}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PICTORA_PARTS pictora_${name})
  set_property(GLOBAL PROPERTY PICTORA_DEPS_pictora_${name} ${ARG_DEPS})
  target_include_directories(pictora_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src PUBLIC ${staged})
  target_link_libraries(pictora_${name} PUBLIC pictora_flags ${ARG_DEPS})
endfunction()

# Records a binding's library for the layering test: the files it compiles may include the
# public headers of what it links.
function(pictora_binding target)
  set_property(GLOBAL APPEND PROPERTY PICTORA_BINDINGS ${target})
endfunction()

# Writes what the layering test checks the includes against, one fact a line:
#   public LIBRARY HEADER     a header under src/ that LIBRARY exports
#   platform LIBRARY HEADER   a private header LIBRARY shares with the other platform parts
#   links LIBRARY DEP...      the project's libraries LIBRARY links (the DEPS of a part, the
#                             interface of a library that groups others, a binding's links)
#   compiles LIBRARY FILE...  the files a binding's library compiles (paths under the root)
# Called once, after every library is defined.
function(pictora_write_layering file)
  set(lines "")
  foreach(kind public platform)
    string(TOUPPER ${kind} upper)
    get_property(headers GLOBAL PROPERTY PICTORA_${upper}_HEADERS)
    foreach(entry ${headers})
      string(REPLACE ":" " " entry "${entry}")
      list(APPEND lines "${kind} pictora_${entry}")
    endforeach()
  endforeach()
  get_property(parts GLOBAL PROPERTY PICTORA_PARTS)
  get_property(bindings GLOBAL PROPERTY PICTORA_BINDINGS)
  set(pending ${parts} ${bindings})
  set(done "")
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST done)
      continue()
    endif()
    list(APPEND done ${target})
    get_target_property(type ${target} TYPE)
    set(sources "")
    if(target IN_LIST parts)
      get_property(links GLOBAL PROPERTY PICTORA_DEPS_${target})
    elseif(type STREQUAL "INTERFACE_LIBRARY")  # a library that groups others
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()  # a binding's
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(sources ${target} SOURCES)
    endif()
    list(FILTER links INCLUDE REGEX "^pictora_")
    list(REMOVE_ITEM links pictora_flags)
    list(APPEND pending ${links})
    list(JOIN links " " links)
    list(APPEND lines "links ${target} ${links}")
    if(sources)
      list(TRANSFORM sources REPLACE "^${PROJECT_SOURCE_DIR}/" "")
      list(JOIN sources " " sources)
      list(APPEND lines "compiles ${target} ${sources}")
    endif()
  endwhile()
  list(JOIN lines "\n" lines)
  file(WRITE ${file} "${lines}\n")
endfunction()

# Adds one GoogleTest executable per subsystem: every .cc under tests/<name>/.
function(pictora_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} pictora_test_support GTest::gtest GTest::gtest_main
                        GTest::gmock)
  # Tests reach the private headers of the code they test.
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
endfunction()
