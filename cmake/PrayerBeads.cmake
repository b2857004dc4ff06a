# Shared build settings for every target of our own code.

add_library(pb_options INTERFACE)
target_compile_options(pb_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 warns about std::string concatenation inlined at -O2 and above (a false
  # positive of its own, GCC bug 105329); the warning says nothing about our code.
  target_compile_options(pb_options INTERFACE -Wno-restrict)
endif()
# Relative relocations packed (DT_RELR): the loader applies the program's few thousand
# of them from a compact table at every start. The linker leaves them as they were where
# the C library cannot read the table.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" PB_LINKER_PACKS_RELOCS)
if(PB_LINKER_PACKS_RELOCS)
  target_link_options(pb_options INTERFACE "-Wl,-z,pack-relative-relocs")
endif()
if(PB_WERROR)
  target_compile_options(pb_options INTERFACE -Werror)
endif()
if(PB_SANITIZE)
  target_compile_options(pb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(pb_options INTERFACE -fsanitize=address,undefined)
endif()
if(PB_BUILD_FUZZ)
  # Coverage feedback for our own code only (the list says what is left out and why). The
  # depfile entry makes an edit of the list rebuild what it applies to.
  set(pb_coverage_ignore ${PROJECT_SOURCE_DIR}/fuzz/coverage_ignore.txt)
  target_compile_options(pb_options INTERFACE "-fsanitize-coverage-ignorelist=${pb_coverage_ignore}"
    "SHELL:-Xclang -fdepfile-entry=${pb_coverage_ignore}")
endif()

# pb_add_library(NAME DIRS dir... [FLAT] [EXCLUDE regex...])
# A static library built from every .cpp under the DIRS (their subfolders too, unless
# FLAT), so a new source file needs no edit of a CMakeLists.txt.
function(pb_add_library name)
  cmake_parse_arguments(ARG "FLAT" "" "DIRS;EXCLUDE" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    if(ARG_FLAT)
      file(GLOB more CONFIGURE_DEPENDS ${dir}/*.cpp)
    else()
      file(GLOB_RECURSE more CONFIGURE_DEPENDS ${dir}/*.cpp)
    endif()
    list(APPEND srcs ${more})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC pb_options)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# pb_add_test(NAME DIRS dir... LIBS lib...): one GoogleTest executable from every .cpp
# under the DIRS (skipped while they hold none).
function(pb_add_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE more CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND srcs ${more})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock pb_test_support)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The discovered tests' ENVIRONMENT keeps only its first entry (the list is split on
  # ';'), so the folders tests need are compiled into pb_test_support instead, and the
  # ctest preset and ./dev set the SDL drivers.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy")
endfunction()
