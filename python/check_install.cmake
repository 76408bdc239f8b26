# Installs the build into a staging root (DESTDIR) and imports the module
# from there with no build tree on the path: the installed module must find
# the installed library on its own.
file(REMOVE_RECURSE "${WORK_DIR}")
set(ENV{DESTDIR} "${WORK_DIR}/root")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
set(staged "${WORK_DIR}/root${MODULE_DIR}")
if(NOT EXISTS "${staged}/zel.pyi")
  message(FATAL_ERROR "the stub was not installed to ${staged}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "PYTHONPATH=${staged}" "LD_PRELOAD=${PRELOAD}"
          ASAN_OPTIONS=detect_leaks=0
          "${PYTHON}" -c "import zel, numpy; g = zel.Cellmap(zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default), 2, 3, 5); assert zel.__file__.startswith('${staged}'), zel.__file__; assert g.cells.sum() == 30; print(zel.__file__)"
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed module does not import (${rc})")
endif()
