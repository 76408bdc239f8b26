# Installs the build's Python component into a staging root (DESTDIR) and
# imports the package from there, from another folder, with no build tree on
# the path: the package must hold the library and find it on its own, and
# nothing may be installed outside it.
file(REMOVE_RECURSE "${WORK_DIR}")
set(ENV{DESTDIR} "${WORK_DIR}/root")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component python RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --component python failed (${rc})")
endif()
set(staged "${WORK_DIR}/root${MODULE_DIR}")
foreach(file IN ITEMS zel/__init__.py zel/__init__.pyi zel/py.typed zel/data.py zel/instances/jakobs1.json)
  if(NOT EXISTS "${staged}/${file}")
    message(FATAL_ERROR "${file} was not installed to ${staged}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${WORK_DIR}/root" "${WORK_DIR}/root/*")
foreach(file IN LISTS installed)
  if(NOT "/${file}" MATCHES "^${MODULE_DIR}/zel/")
    message(FATAL_ERROR "installed outside the package: /${file}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "PYTHONPATH=${staged}" "LD_PRELOAD=${PRELOAD}"
          ASAN_OPTIONS=detect_leaks=0
          "${PYTHON}" -c "import zel, numpy; g = zel.Cellmap(zel.Resolution(1.0, zel.MapStrategy.Round, zel.BBoxStrategy.Default), 2, 3, 5); assert zel.__file__.startswith('${staged}'), zel.__file__; assert g.cells.sum() == 30; assert zel.data.path('jakobs1').is_file(); print(zel.__file__)"
  WORKING_DIRECTORY "${WORK_DIR}/elsewhere"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed package does not import (${rc})")
endif()
