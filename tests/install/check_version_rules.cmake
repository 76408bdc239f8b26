# Reads zel's package version file as find_package(zel <version>) does and
# checks which requested versions it accepts: the same major.minor before
# 1.0, the same major from 1.0 on, never a newer version than VERSION.
cmake_minimum_required(VERSION 3.25)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" whole "${VERSION}")
if(NOT whole)
  message(FATAL_ERROR "VERSION '${VERSION}' is not MAJOR.MINOR.PATCH")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
math(EXPR next_major "${major} + 1")
math(EXPR next_minor "${minor} + 1")

# Each case: a requested version|whether the package takes it.
set(cases "${major}.${minor}|TRUE" "${VERSION}|TRUE" "${major}.${next_minor}|FALSE"
          "${next_major}.0|FALSE")
if(minor GREATER 0)
  math(EXPR previous_minor "${minor} - 1")
  if(major EQUAL 0)
    list(APPEND cases "0.${previous_minor}|FALSE")
  else()
    list(APPEND cases "${major}.${previous_minor}|TRUE")
  endif()
endif()

# The version file reads and sets variables of the calling scope; a
# function keeps each case apart.
function(accepts requested out)
  string(REPLACE "." ";" parts "${requested}")
  list(LENGTH parts count)
  list(APPEND parts 0 0 0)
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
  set(PACKAGE_FIND_VERSION ${requested})
  set(PACKAGE_FIND_VERSION_COUNT ${count})
  include(${VERSION_FILE})
  set(${out} ${PACKAGE_VERSION_COMPATIBLE} PARENT_SCOPE)
endfunction()

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 requested)
  list(GET case 1 expected)
  accepts(${requested} got)
  if(NOT got STREQUAL expected)
    string(APPEND failures "\n  zel ${VERSION} for a request of ${requested}: compatible ${got}, expected ${expected}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "version file rules:${failures}")
endif()
