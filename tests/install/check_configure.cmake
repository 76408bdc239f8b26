# Configures zel's source tree as a newcomer would, with GoogleTest hidden
# (CMAKE_DISABLE_FIND_PACKAGE_GTest): a plain configure and build must work
# and say that the tests are skipped, and an explicit ZEL_BUILD_TESTS=ON
# must stop with the reason. Then checks where zel.pc points for a
# multi-folder and for an absolute library folder. Everything lives under
# WORK_DIR, which is removed again.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})

function(fail message)
  file(REMOVE_RECURSE ${WORK_DIR})
  message(FATAL_ERROR "${message}")
endfunction()

# Configures into WORK_DIR/<name> with the given options; the exit status
# and the output (standard output and error together) go to <name>_rc and
# <name>_output.
function(configure name)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${ZEL_SOURCE_DIR} -B ${WORK_DIR}/${name}
                          -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${name}_rc "${rc}" PARENT_SCOPE)
  set(${name}_output "${out}" PARENT_SCOPE)
endfunction()

set(no_gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)

configure(plain ${no_gtest})
if(NOT plain_rc EQUAL 0)
  fail("a plain configure without GoogleTest failed:\n${plain_output}")
endif()
if(NOT plain_output MATCHES "GoogleTest not found; the tests are skipped")
  fail("a plain configure without GoogleTest does not say that the tests are skipped:\n${plain_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/plain --parallel 2
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("a plain build without GoogleTest failed:\n${out}")
endif()

configure(required ${no_gtest} -DZEL_BUILD_TESTS=ON)
if(required_rc EQUAL 0 OR NOT required_output MATCHES "ZEL_BUILD_TESTS is ON but GoogleTest was not found")
  fail("ZEL_BUILD_TESTS=ON without GoogleTest gave status ${required_rc}:\n${required_output}")
endif()

find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(STATUS "pkg-config not found: the zel.pc folders are not checked")
else()
  # Each case: CMAKE_INSTALL_LIBDIR|where zel.pc is put, relative to
  # WORK_DIR/moved (empty: read where it was generated)|the libdir and
  # includedir pkg-config must give.
  set(moved ${WORK_DIR}/moved)
  set(cases
    "lib/x86_64-linux-gnu|lib/x86_64-linux-gnu/pkgconfig|${moved}/lib/x86_64-linux-gnu ${moved}/include"
    "/opt/zel-libs/lib64||/opt/zel-libs/lib64 /opt/zel/include")
  set(index 0)
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 libdir)
    list(GET case 1 place)
    list(GET case 2 expected)
    math(EXPR index "${index} + 1")
    configure(pc${index} -DZEL_BUILD_TESTS=OFF -DZEL_BUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX=/opt/zel
              -DCMAKE_INSTALL_LIBDIR=${libdir})
    if(NOT pc${index}_rc EQUAL 0)
      fail("configure with CMAKE_INSTALL_LIBDIR=${libdir} failed:\n${pc${index}_output}")
    endif()
    set(pc_dir ${WORK_DIR}/pc${index})
    if(place)
      file(COPY ${pc_dir}/zel.pc DESTINATION ${moved}/${place})
      set(pc_dir ${moved}/${place})
    endif()
    set(ENV{PKG_CONFIG_PATH} ${pc_dir})
    execute_process(COMMAND ${PKG_CONFIG} --variable=libdir zel OUTPUT_VARIABLE got_libdir
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${PKG_CONFIG} --variable=includedir zel OUTPUT_VARIABLE got_includedir
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    cmake_path(NORMAL_PATH got_libdir)
    cmake_path(NORMAL_PATH got_includedir)
    if(NOT "${got_libdir} ${got_includedir}" STREQUAL expected)
      fail("CMAKE_INSTALL_LIBDIR=${libdir}: zel.pc gives '${got_libdir} ${got_includedir}', expected '${expected}'")
    endif()
  endforeach()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
