# Installs the built library into a fresh prefix, builds the examples on
# their own against it (find_package(zel) and zel::zel, nothing from the
# source tree) and runs their tests. Everything lives under WORK_DIR, which
# is removed again.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE ${WORK_DIR})
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

step("install" ${CMAKE_COMMAND} --install ${ZEL_BUILD_DIR} --prefix ${prefix})
step("configure the examples" ${CMAKE_COMMAND} -S ${EXAMPLES_SOURCE_DIR} -B ${build}
     -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
     -DZEL_BUILD_TESTS=ON -DZEL_WERROR=${WERROR})
step("build the examples" ${CMAKE_COMMAND} --build ${build})
step("test the examples" ${CMAKE_CTEST_COMMAND} --test-dir ${build} --output-on-failure --no-tests=error)
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "examples built and tested against the installed package")
