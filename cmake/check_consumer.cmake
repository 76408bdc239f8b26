# Builds a host project against zel as a host would and runs it: against a
# fresh install of the zel build tree INSTALL_FROM, or, with ZEL_SOURCE_DIR,
# with zel's sources added to the host's own build (the host project reads
# ZEL_SOURCE_DIR). Then, as asked:
#   RUN + EXPECT      runs the host program RUN and matches its output
#   HOST_TESTS=ON     configures the host with its tests and runs them
#   PKG_CONFIG_MAIN   compiles that file as a C++20 host with the flags
#                     pkg-config reports for the install, links it with the
#                     run-time path the README gives, and runs it (EXPECT)
#   INSTALLED_NEST=ON runs the installed bin/zel-nest on its built-in
#                     instance (constructions only), with no loader path
#                     set, and checks the solution file it writes; checks
#                     that its manual page is installed and that man finds
#                     it on the prefix's manual path
# CXX_COMPILER and CXX_FLAGS are the host's; WERROR is passed on. Everything
# lives under WORK_DIR, which is removed again.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)

function(fail message)
  file(REMOVE_RECURSE ${WORK_DIR})
  message(FATAL_ERROR "${message}")
endfunction()

# Runs a command; fails with its output unless it exits 0. Its standard
# output is left in step_output.
function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output what output)
  if(NOT output MATCHES "${EXPECT}")
    fail("${what} printed '${output}', expected a match of '${EXPECT}'")
  endif()
endfunction()

set(configure -S ${SOURCE_DIR} -B ${build} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
if(INSTALL_FROM)
  step("install" ${CMAKE_COMMAND} --install ${INSTALL_FROM} --prefix ${prefix})
  file(GLOB_RECURSE license ${prefix}/*/LICENSE)
  if(NOT license)
    fail("the install holds no LICENSE")
  endif()
  list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix})
endif()
if(ZEL_SOURCE_DIR)
  list(APPEND configure -DZEL_SOURCE_DIR=${ZEL_SOURCE_DIR})
endif()
if(HOST_TESTS)
  list(APPEND configure -DZEL_BUILD_TESTS=ON -DZEL_WERROR=${WERROR})
endif()
step("configure the host" ${CMAKE_COMMAND} ${configure})
step("build the host" ${CMAKE_COMMAND} --build ${build} --parallel 2)

if(RUN)
  step("run ${RUN}" ${build}/${RUN})
  expect_output("${RUN}" "${step_output}")
endif()
if(HOST_TESTS)
  step("test the host" ${CMAKE_CTEST_COMMAND} --test-dir ${build} --output-on-failure --no-tests=error)
endif()

if(PKG_CONFIG_MAIN)
  find_program(PKG_CONFIG pkg-config)
  if(NOT PKG_CONFIG)
    message(STATUS "pkg-config not found: zel.pc is not checked")
  else()
    file(GLOB_RECURSE pc_file ${prefix}/*/zel.pc)
    get_filename_component(pc_dir "${pc_file}" DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} ${pc_dir})
    step("pkg-config --cflags" ${PKG_CONFIG} --cflags zel)
    string(STRIP "${step_output}" cflags)
    if(cflags MATCHES "-std=")
      fail("zel.pc sets the host's language standard: ${cflags}")
    endif()
    step("pkg-config --libs" ${PKG_CONFIG} --libs zel)
    string(STRIP "${step_output}" libs)
    step("pkg-config libdir" ${PKG_CONFIG} --variable=libdir zel)
    string(STRIP "${step_output}" libdir)
    file(GLOB installed_library ${libdir}/libzel.*)
    if(NOT installed_library)
      fail("zel.pc gives libdir ${libdir}, which holds no libzel")
    endif()
    separate_arguments(cflags UNIX_COMMAND "${cflags}")
    separate_arguments(libs UNIX_COMMAND "${libs}")
    separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
    step("compile with pkg-config's flags" ${CXX_COMPILER} -std=c++20 ${extra} ${PKG_CONFIG_MAIN} ${cflags} ${libs}
         -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer_pc)
    step("run the pkg-config host" ${WORK_DIR}/consumer_pc)
    expect_output("the pkg-config host" "${step_output}")
  endif()
endif()

if(INSTALLED_NEST)
  set(solution ${WORK_DIR}/solution.json)
  step("run the installed zel-nest" ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
       ${prefix}/bin/zel-nest --constructive --quiet --out ${solution})
  if(NOT EXISTS ${solution})
    fail("the installed zel-nest wrote no ${solution}")
  endif()
  file(READ ${solution} solution_text)
  if(NOT solution_text MATCHES "\"placements\"")
    fail("the installed zel-nest wrote no placements:\n${solution_text}")
  endif()
  set(page ${prefix}/share/man/man1/zel-nest.1)
  if(NOT EXISTS ${page})
    fail("no manual page ${page} installed")
  endif()
  find_program(MAN man)
  if(MAN)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPATH=${prefix}/share/man ${MAN} -w zel-nest
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT found STREQUAL page)
      fail("man -w zel-nest on ${prefix}/share/man gave '${found}' (status ${status}), not ${page}")
    endif()
  endif()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "host built and run against zel")
