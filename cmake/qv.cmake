# Helpers shared by every folder's CMakeLists.

# qv_library(NAME SOURCES... [DEPENDS libs...]): one static library per folder;
# headers are included by their path from the repository root.
function(qv_library name)
  cmake_parse_arguments(QV "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${QV_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(QV_DEPENDS)
    target_link_libraries(${name} PUBLIC ${QV_DEPENDS})
  endif()
endfunction()

# qv_test(NAME SOURCES... [DEPENDS libs...]): one GoogleTest binary, registered with CTest.
function(qv_test name)
  cmake_parse_arguments(QV "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${QV_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${QV_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QV_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# qv_glob_library(NAME [DEPENDS libs...]): a folder's library from every .cpp file in it.
function(qv_glob_library name)
  cmake_parse_arguments(QV "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(QV_DEPENDS)
      target_link_libraries(${name} INTERFACE ${QV_DEPENDS})
    endif()
    return()
  endif()
  qv_library(${name} SOURCES ${sources} DEPENDS ${QV_DEPENDS})
endfunction()

# qv_glob_test(NAME [DEPENDS libs...]): a folder's test binary from every .cpp file in it.
function(qv_glob_test name)
  cmake_parse_arguments(QV "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    qv_test(${name} SOURCES ${sources} DEPENDS ${QV_DEPENDS})
  endif()
endfunction()

# The resource compiler's CMake function (qv_resources), once it exists.
include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake OPTIONAL)
