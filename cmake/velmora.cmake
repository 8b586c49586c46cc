# Shared helpers for the project's CMake files.

# Every game folder's sources go into one static library, velmora_game, so
# the program, the tests, the benchmarks and the fuzz targets link the same code.
set(VELMORA_GAME_DIRS app display sound world net ui screens)

# velmora_add_tests(NAME <name> [LIBS ...] [ENV ...])
# Builds every .cpp of the calling folder into tests_<name> and registers
# each GoogleTest case with ctest.
function(velmora_add_tests)
  cmake_parse_arguments(T "" "NAME" "LIBS;ENV" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(tests_${T_NAME} ${_srcs})
  target_link_libraries(tests_${T_NAME} PRIVATE ${T_LIBS} velmora_testsupport GTest::gtest
                        GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(tests_${T_NAME}
    TEST_PREFIX "${T_NAME}."
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "VELMORA_BACKEND=headless;${T_ENV}" TIMEOUT 300)
endfunction()
