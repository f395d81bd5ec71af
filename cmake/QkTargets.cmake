# Build helpers shared by every folder. Sources are found by glob so that a new
# class needs only its two files; CONFIGURE_DEPENDS re-globs on every build.

macro(qk_setup_flags)
  add_compile_options(-Wall -Wextra)
  if(QK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  endif()
  if(QK_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  endif()
  if(QK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(FATAL_ERROR "QK_FUZZ needs clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endmacro()

# qk_require_targets(<for whom> <name>...)
# Stops the configure when a name is no target defined so far: a mistyped
# library, or one of ours that is added after the one linking it (libraries
# link only downward).
function(qk_require_targets who)
  foreach(name ${ARGN})
    if(NOT TARGET ${name})
      message(FATAL_ERROR "${who}: ${name} is no library defined before it")
    endif()
  endforeach()
endfunction()

# qk_find_system_library(<target> NAME <library> HEADER <header>)
# A system library that ships no CMake package, as an imported target with
# its include folder: both must be found, or the configure stops.
function(qk_find_system_library target)
  cmake_parse_arguments(ARG "" "NAME;HEADER" "" ${ARGN})
  string(MAKE_C_IDENTIFIER "QK_${ARG_NAME}" var)
  string(TOUPPER ${var} var)
  find_library(${var}_LIBRARY ${ARG_NAME} REQUIRED)
  find_path(${var}_INCLUDE_DIR ${ARG_HEADER} REQUIRED)
  add_library(${target} UNKNOWN IMPORTED)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${var}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${var}_INCLUDE_DIR})
endfunction()

# qk_add_library(<target> DIRS <folder>... [EXCLUDE <file>...]
#                [DEPS <target>...] [PRIVATE_DEPS <target>...])
# One static library made of every .cpp in the listed folders (relative to the
# calling CMakeLists.txt), with the headers and Designer forms beside them for
# moc and uic, less the excluded files. DEPS are what its headers include
# (linked for its users too), PRIVATE_DEPS what only its sources include. A
# folder without a .cpp or a name that is no target defined before stops the
# configure.
function(qk_add_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    set(at ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    file(GLOB found CONFIGURE_DEPENDS ${at}/*.cpp)
    foreach(file ${ARG_EXCLUDE})
      list(REMOVE_ITEM found ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${target}: no .cpp in ${at}")
    endif()
    file(GLOB beside CONFIGURE_DEPENDS ${at}/*.h ${at}/*.ui)
    list(APPEND sources ${found} ${beside})
  endforeach()
  qk_require_targets(${target} ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qk_add_gtest(<target> DIR <tests folder> LIBS <target>... [EXCLUDE <sub-folder>...])
# One GoogleTest binary of every .cpp below the folder, except those below a
# "tools" sub-folder (helper programs have their own targets) and below the
# excluded sub-folders (tests of their own binary). A folder without tests, an
# excluded sub-folder that does not exist or a library that is no target
# stops the configure.
function(qk_add_gtest target)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  qk_require_targets(${target} ${ARG_LIBS})
  set(at ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${at}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/tools/")
  foreach(sub ${ARG_EXCLUDE})
    if(NOT IS_DIRECTORY ${at}/${sub})
      message(FATAL_ERROR "${target}: no folder ${at}/${sub} to exclude")
    endif()
    list(FILTER sources EXCLUDE REGEX "/${ARG_DIR}/${sub}/")
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "${target}: no .cpp below ${at}")
  endif()
  # The test main sets the process up as the programs do (core's start-up).
  add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} qk_core qk_testsupport GTest::gtest GTest::gmock
    Threads::Threads)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()
