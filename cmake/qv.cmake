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
  # QV_HEADLESS: no test starts the display driver on the developer's display.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT QV_HEADLESS=1)
  set_property(GLOBAL APPEND PROPERTY QV_RUNTIME_DIRECTORIES "${CMAKE_CURRENT_BINARY_DIR}")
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

# The table of the build's own programs. qv_program(TARGET DOSNAME) names the DOS program
# (QVAUTHOR.EXE, SETUP.EXE) that a target's binary stands for; every program and test binary
# directory gets a qvprograms.ini listing them, which the layer's program launch reads, so that
# starting "SETUP.EXE" runs the build's setup binary. qv_write_program_tables() writes the files
# once every folder has been added.
function(qv_program target dosname)
  set_property(GLOBAL APPEND PROPERTY QV_PROGRAM_ENTRIES "${dosname}=$<TARGET_FILE:${target}>")
  qv_runtime_directory(${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(qv_runtime_directory dir)
  set_property(GLOBAL APPEND PROPERTY QV_RUNTIME_DIRECTORIES "${dir}")
endfunction()

function(qv_write_program_tables)
  get_property(entries GLOBAL PROPERTY QV_PROGRAM_ENTRIES)
  get_property(dirs GLOBAL PROPERTY QV_RUNTIME_DIRECTORIES)
  list(REMOVE_DUPLICATES dirs)
  set(content "; The build's own programs, written by the build.\r\n[Programs]\r\n")
  foreach(entry IN LISTS entries)
    string(APPEND content "${entry}\r\n")
  endforeach()
  foreach(dir IN LISTS dirs)
    file(GENERATE OUTPUT "${dir}/qvprograms.ini" CONTENT "${content}")
  endforeach()
endfunction()
