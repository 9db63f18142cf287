# Compiler warnings shared by every target of the project.
function(trainradio_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
                         $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
  if(TRAINRADIO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library made of every .cpp file of one source folder (but those
# named after EXCLUDE), linked to the layers below it (DEPS). Records which
# folders the folder may include, for the layering check.
function(trainradio_layer name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX ".*/${folder}/${excluded}$")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  trainradio_warnings(${name})
  set_property(TARGET ${name} PROPERTY TRAINRADIO_FOLDER ${folder})
  set(allowed ${folder})
  foreach(dep IN LISTS ARG_DEPS)
    get_property(dep_folder TARGET ${dep} PROPERTY TRAINRADIO_FOLDER)
    get_property(dep_allowed GLOBAL PROPERTY TRAINRADIO_LAYER_ALLOWED_${dep_folder})
    list(APPEND allowed ${dep_folder} ${dep_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY TRAINRADIO_LAYER_ALLOWED_${folder} "${allowed}")
  set(TRAINRADIO_LAYER_ALLOWED_${folder} "${allowed}" PARENT_SCOPE)
  set(TRAINRADIO_LAYER_FOLDERS ${TRAINRADIO_LAYER_FOLDERS} ${folder} PARENT_SCOPE)
endfunction()

# One test executable made of every *_test.cpp of a test folder, discovered by CTest.
function(trainradio_add_test name folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TRAINRADIO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    TRAINRADIO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  trainradio_warnings(${name})
  # The code under test keeps the build's optimisation; the test code itself is
  # built unoptimised, which halves its compile time and costs its run nothing.
  target_compile_options(${name} PRIVATE -O0)
  # Labelled by folder, so that a subset can be run: ctest -L '^(link|e2e)$'.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${folder})
endfunction()

# One fuzz target (tests/fuzz/<name>_fuzz.cpp) with its seed corpus
# (tests/fuzz/corpus/<name>/). With TRAINRADIO_FUZZ it is a libFuzzer program;
# otherwise it replays its seeds. Either way the suite runs the seeds once.
function(trainradio_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(target fuzz_${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  trainradio_warnings(${target})
  if(TRAINRADIO_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_test(NAME FuzzSeeds.${name} COMMAND ${target} -runs=0 ${corpus})
  else()
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/replay_main.cpp)
    add_test(NAME FuzzSeeds.${name} COMMAND ${target} ${corpus})
  endif()
  set_tests_properties(FuzzSeeds.${name} PROPERTIES TIMEOUT 300)
endfunction()
