# Shared helpers for the project's CMake files.

# The game's layers from the ground up. Each folder is one static library,
# velmora_<folder>, linked only with the layers below it, so a call that goes
# upward fails to link (see velmora_add_layer). display and sound share a
# step: neither uses the other.
set(VELMORA_LAYERS core display sound world net ui screens app)

# velmora_add_layer(<folder> [BELOW <libraries> ...] [EXCLUDE <files> ...])
# Builds every .cpp of <folder> into velmora_<folder>, linked PUBLIC with
# the libraries below it. A check program, layercheck_<folder>, links the
# whole library (every object, not only those something refers to) with
# nothing but the layers below: a reference to a higher layer breaks the build.
function(velmora_add_layer folder)
  cmake_parse_arguments(L "" "" "BELOW;EXCLUDE" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(_x ${L_EXCLUDE})
    list(REMOVE_ITEM _srcs ${PROJECT_SOURCE_DIR}/${folder}/${_x})
  endforeach()
  add_library(velmora_${folder} STATIC ${_srcs})
  target_include_directories(velmora_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velmora_${folder} PUBLIC ${L_BELOW} Threads::Threads)
  add_executable(layercheck_${folder} ${PROJECT_SOURCE_DIR}/cmake/layercheck_main.cpp)
  target_link_libraries(layercheck_${folder} PRIVATE
                        "$<LINK_LIBRARY:WHOLE_ARCHIVE,velmora_${folder}>")
endfunction()

# velmora_add_tests(NAME <name> [LIBS ...] [ENV ...])
# Builds every .cpp of the calling folder into tests_<name> and registers
# each GoogleTest case with ctest. A folder's tests link that folder's layer
# and the ones below it only.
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
