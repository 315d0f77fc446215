# Build helpers shared by every folder.

# The program: one library built from every .cpp of the program folders
# (app, measure, logger, network, link; main.cpp excepted). The folders share
# globals the way the program's subsystems do, so they are one archive: every
# consumer (the executable, tests, fuzz targets, benchmarks) links `kolvprog`
# and names no folder and no link group of its own.
function(kolv_program name)
  set(_src)
  foreach(_dir ${ARGN})
    file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_dir}/*.cpp)
    list(APPEND _src ${_s})
  endforeach()
  list(FILTER _src EXCLUDE REGEX "/app/main\\.cpp$")
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC runtime)
endfunction()

# Adds every direct sub-folder of DIR that has a CMakeLists.txt, so each area
# of tests, tools or benchmarks keeps its own list without a shared file.
function(kolv_add_subdirectories dir)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB _lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_l ${_lists})
    get_filename_component(_d ${_l} DIRECTORY)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_d})
    add_subdirectory(${_d} ${CMAKE_BINARY_DIR}/${_rel})
  endforeach()
endfunction()

# kolv_gtest(NAME name SOURCES a.cpp b.cpp LIBS lib... [LABELS l...] [ENV K=V...] [LOCK resource])
# A GoogleTest program whose cases CTest discovers one by one. LOCK names a
# resource (a fixed port, say) that its cases may not share with other tests
# holding the same lock while they run in parallel.
function(kolv_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;LOCK" "SOURCES;LIBS;LABELS;ENV;WRAP" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${T_NAME} PRIVATE
    KOLV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KOLV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_lock)
  if(T_LOCK)
    set(_lock RESOURCE_LOCK ${T_LOCK})
  endif()
  # WRAP: one CTest runs the whole binary under that command (tools/privnet.sh --).
  if(T_WRAP)
    add_test(NAME ${T_NAME} COMMAND ${T_WRAP} $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ENVIRONMENT "${T_ENV}" ${_lock})
    return()
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}" ENVIRONMENT "${T_ENV}" ${_lock})
endfunction()

# kolv_xvfb_test(NAME name TARGET program [ARGS arg...] [ENV K=V...] [TIMEOUT s] [WRAP command...])
# Runs a test program with Qt's xcb platform against an X server of its own
# (tools/xvfb.sh, a 1280x1024 screen), labelled view; WRAP goes in front
# (tools/privnet.sh --). Nothing is added when Xvfb is not installed.
function(kolv_xvfb_test)
  cmake_parse_arguments(X "" "NAME;TARGET;TIMEOUT" "ARGS;ENV;WRAP" ${ARGN})
  find_program(XVFB_SERVER Xvfb)
  if(NOT XVFB_SERVER)
    return()
  endif()
  if(NOT X_TIMEOUT)
    set(X_TIMEOUT 120)
  endif()
  add_test(NAME ${X_NAME}
    COMMAND ${X_WRAP} ${CMAKE_SOURCE_DIR}/tools/xvfb.sh -s "-screen 0 1280x1024x24"
            env QT_QPA_PLATFORM=xcb KOLVDESK_XVFB_TEST=1 ${X_ENV}
            $<TARGET_FILE:${X_TARGET}> ${X_ARGS})
  set_tests_properties(${X_NAME} PROPERTIES LABELS view TIMEOUT ${X_TIMEOUT})
endfunction()
