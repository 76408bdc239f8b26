# Runs the nesting demo on its embedded job (demo) or on a small job
# (layout) and checks the final sheet with check_layers; checks that
# malformed parts files are refused (bad_parts), that inputs far beyond the
# sheet's scale are handled at once (limits), or that bad file arguments are
# refused before the job runs, with outside text escaped in the messages
# (files). Everything is written under WORK_DIR, which is removed again.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(fail message)
  file(REMOVE_RECURSE ${WORK_DIR})
  message(FATAL_ERROR "${message}")
endfunction()

function(run_nest out_rc out_stdout out_stderr)
  execute_process(COMMAND ${NEST} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE so ERROR_VARIABLE se)
  set(${out_rc} "${rc}" PARENT_SCOPE)
  set(${out_stdout} "${so}" PARENT_SCOPE)
  set(${out_stderr} "${se}" PARENT_SCOPE)
endfunction()

function(check_layers file expect_ok)
  execute_process(COMMAND ${CHECK} ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE so ERROR_VARIABLE se)
  if(expect_ok AND NOT rc EQUAL 0)
    fail("check_layers rejected ${file}: ${se}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    fail("check_layers accepted the corrupted ${file}")
  endif()
  message(STATUS "${so}${se}")
endfunction()

set(small --sheet 300 200 --resolution 2 --spacing 4 --margin 6 --quiet --parts ${JOB})

if(MODE STREQUAL "demo")
  # The embedded job: the table, the picture's path and a layout that passes the check.
  run_nest(rc so se --quiet --out ${WORK_DIR}/demo.bmp --layers ${WORK_DIR}/demo.txt)
  if(NOT rc EQUAL 0)
    fail("nest failed (${rc}): ${se}")
  endif()
  foreach(expected "29 parts on a 1000 x 500 sheet" "#  part +orient +x +y +layer" "placed [1-9][0-9]* of 29 parts"
                   "utilisation: [0-9.]+ %" "time: [0-9.]+ s" "image: [^\n]*demo\\.bmp")
    if(NOT so MATCHES "${expected}")
      fail("output lacks '${expected}':\n${so}")
    endif()
  endforeach()
  if(NOT EXISTS ${WORK_DIR}/demo.bmp)
    fail("no picture written")
  endif()
  check_layers(${WORK_DIR}/demo.txt TRUE)

elseif(MODE STREQUAL "layout")
  run_nest(rc so se ${small} --out ${WORK_DIR}/a.bmp --layers ${WORK_DIR}/a.txt)
  if(NOT rc EQUAL 0)
    fail("nest failed (${rc}): ${se}")
  endif()
  if(NOT so MATCHES "placed [1-9][0-9]* of 16 parts" OR NOT so MATCHES "image: [^\n]*a\\.bmp")
    fail("unexpected output:\n${so}")
  endif()
  if(NOT EXISTS ${WORK_DIR}/a.bmp)
    fail("no picture written")
  endif()
  check_layers(${WORK_DIR}/a.txt TRUE)

  # Same input, same layout.
  run_nest(rc so se ${small} --out ${WORK_DIR}/b.bmp --layers ${WORK_DIR}/b.txt)
  file(SHA256 ${WORK_DIR}/a.txt first)
  file(SHA256 ${WORK_DIR}/b.txt second)
  if(NOT rc EQUAL 0 OR NOT first STREQUAL second)
    fail("a second run gave a different layout")
  endif()

  # Other corner and direction, parts kept out of holes, no gap, an obstacle.
  run_nest(rc so se ${small} --corner top-right --direction rows --no-part-in-part --spacing 0
           --block 100 60 140 120 --out ${WORK_DIR}/c.bmp --layers ${WORK_DIR}/c.txt)
  if(NOT rc EQUAL 0)
    fail("nest failed (${rc}): ${se}")
  endif()
  check_layers(${WORK_DIR}/c.txt TRUE)

  # The check itself must see faults: a second part in a part cell, and a
  # gap wider than the one the layout was made with.
  file(READ ${WORK_DIR}/a.txt layers)
  string(FIND "${layers}" "\ngrid\n" grid_at)
  string(SUBSTRING "${layers}" ${grid_at} -1 grid)
  string(FIND "${grid}" " 1 " cell_at)
  if(cell_at LESS 0)
    fail("no cell of layer 0 found in ${WORK_DIR}/a.txt")
  endif()
  string(SUBSTRING "${layers}" 0 ${grid_at} head)
  string(SUBSTRING "${grid}" 0 ${cell_at} before)
  math(EXPR after_at "${cell_at} + 3")
  string(SUBSTRING "${grid}" ${after_at} -1 after)
  file(WRITE ${WORK_DIR}/two_parts.txt "${head}${before} 3 ${after}")
  check_layers(${WORK_DIR}/two_parts.txt FALSE)
  string(REGEX REPLACE "\ngap [0-9]+\n" "\ngap 40\n" wide "${layers}")
  file(WRITE ${WORK_DIR}/wide_gap.txt "${wide}")
  check_layers(${WORK_DIR}/wide_gap.txt FALSE)

elseif(MODE STREQUAL "bad_parts")
  # Each case: the offending line (line 3 of the file) and the message it must get.
  set(cases
    "plate 2 quarter rect 40|rect needs 2 numbers"
    "plate x quarter rect 40 20|bad count 'x'"
    "plate 0 quarter rect 40 20|bad count '0'"
    "plate 2 sideways rect 40 20|bad orientations 'sideways'"
    "plate 2 quarter star 40 20|unknown shape 'star'"
    "plate 2 quarter poly 0 0 10 0 10|x y pairs"
    "plate 2 quarter poly 0 0 10 10 20 20|encloses no area"
    "plate 2 quarter rect 40 2O|'2O' is not a number"
    "ring 1 none ring 10 20|R > r > 0"
    "plate 2|expected NAME COUNT")
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 bad_line)
    list(GET parts 1 expected)
    file(WRITE ${WORK_DIR}/bad.txt "# a comment\ndisc 1 none circle 5\n${bad_line}\ntile 1 none rect 5 5\n")
    run_nest(rc so se --parts ${WORK_DIR}/bad.txt --out ${WORK_DIR}/bad.bmp --layers ${WORK_DIR}/bad_layers.txt)
    if(NOT rc EQUAL 2)
      fail("'${bad_line}': exit status ${rc}, expected 2")
    endif()
    string(FIND "${se}" "bad.txt:3: " at_line)
    string(FIND "${se}" "${expected}" at_message)
    if(at_line LESS 0 OR at_message LESS 0)
      fail("'${bad_line}': expected bad.txt:3: ... ${expected}, got: ${se}")
    endif()
    if(NOT so STREQUAL "" OR EXISTS ${WORK_DIR}/bad.bmp OR EXISTS ${WORK_DIR}/bad_layers.txt)
      fail("'${bad_line}': output was written although the parts file was refused")
    endif()
  endforeach()
elseif(MODE STREQUAL "limits")
  # Inputs far outside the sheet's scale finish at once with a sound answer;
  # each case: extra options|a pattern the output must match.
  file(WRITE ${WORK_DIR}/parts.txt "huge 1 quarter rect 1000000 1000000\r\nbowtie 1 none poly 0 0 20 20 20 0 0 20\r\n")
  set(cases
    "--spacing 4|placed 1 of 2 parts. not placed: huge"
    "--block -1e300 -1e300 1e300 1e300|placed 0 of 2 parts"
    "--defect 150 100 1000000|placed 0 of 2 parts"
    "--spacing 1000000|placed 1 of 2 parts")
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 extra)
    list(GET parts 1 expected)
    separate_arguments(extra)
    run_nest(rc so se --sheet 300 200 --resolution 2 --quiet --parts ${WORK_DIR}/parts.txt ${extra}
             --out ${WORK_DIR}/limits.bmp)
    if(NOT rc EQUAL 0 OR NOT so MATCHES "${expected}")
      fail("'${extra}': exit status ${rc}, expected output matching '${expected}', got:\n${so}${se}")
    endif()
  endforeach()

elseif(MODE STREQUAL "files")
  # Refused before the job runs: the status, the message, no table, and no
  # file written or changed. Whatever the input, the messages hold printable
  # text and line ends only.
  function(expect_refused status expected)
    run_nest(rc so se --quiet ${ARGN})
    if(NOT rc EQUAL status OR NOT se MATCHES "${expected}" OR NOT so STREQUAL "")
      fail("'${ARGN}': status ${rc} (expected ${status}), expected '${expected}', got:\n${so}${se}")
    endif()
    if(se MATCHES "[^ -~\n]")
      fail("'${ARGN}': an unprintable byte reached the message: ${se}")
    endif()
  endfunction()

  # An empty file name (a list argument would drop it, so it is passed here).
  foreach(option --parts --out --layers)
    execute_process(COMMAND ${NEST} --quiet ${option} "" RESULT_VARIABLE rc OUTPUT_VARIABLE so ERROR_VARIABLE se)
    if(NOT rc EQUAL 2 OR NOT se MATCHES "${option} needs a file name" OR NOT so STREQUAL "")
      fail("${option} '': status ${rc}, expected 2 and '${option} needs a file name', got:\n${so}${se}")
    endif()
  endforeach()
  if(EXISTS /dev/zero)
    expect_refused(2 "--parts: /dev/zero is larger than" --parts /dev/zero)
  endif()
  get_filename_component(work_name ${WORK_DIR} NAME)
  set(keep ${WORK_DIR}/keep.bmp)
  file(WRITE ${keep} "an earlier picture")
  set(job ${WORK_DIR}/job.txt)
  file(COPY_FILE ${JOB} ${job})
  # Each case: the status|the message|the arguments.
  set(cases
    "2|--parts: .*/dir is a directory|--parts ${WORK_DIR}/dir"
    "1|--out: .*/dir is a directory|--out ${WORK_DIR}/dir"
    "1|--out: cannot write .*/missing/a.bmp|--out ${WORK_DIR}/missing/a.bmp"
    "1|--layers: .*/dir is a directory|--out ${keep} --layers ${WORK_DIR}/dir"
    "1|--layers: cannot write|--out ${WORK_DIR}/new.bmp --layers ${WORK_DIR}/missing/a.txt"
    "2|--out and --layers name the same file|--out ${keep} --layers ${WORK_DIR}/../${work_name}/keep.bmp"
    "2|would overwrite the parts file|--parts ${job} --out ${job}"
    "2|a cell of 0.01 gives more than|--resolution 0.01 --out ${keep}")
  file(MAKE_DIRECTORY ${WORK_DIR}/dir)
  file(SHA256 ${job} job_before)
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 status)
    list(GET parts 1 expected)
    list(GET parts 2 arguments)
    separate_arguments(arguments)
    expect_refused(${status} "${expected}" ${arguments})
  endforeach()
  file(READ ${keep} kept)
  file(SHA256 ${job} job_after)
  if(NOT kept STREQUAL "an earlier picture" OR NOT job_after STREQUAL job_before OR EXISTS ${WORK_DIR}/new.bmp)
    fail("a refused run changed or left a file")
  endif()

  # Control bytes from the command line and from a parts file come back
  # escaped.
  string(ASCII 27 escape)
  string(ASCII 1 control)
  expect_refused(2 "--corner: '\\\\x1b\\[31m' is not" --corner "${escape}[31m")
  file(WRITE ${WORK_DIR}/control.txt "tile 1 none rect 5 5\nplate 2 quarter st${control}ar 40 20\n")
  expect_refused(2 "control.txt:2: unknown shape 'st\\\\x01ar'" --parts ${WORK_DIR}/control.txt)

else()
  fail("unknown MODE '${MODE}'")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
