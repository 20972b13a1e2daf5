# Whole headless runs of talpin. All 30,000 frames end through the normal
# end: the console line on standard output, then the key wait, which with
# no key left in the script gets Esc (27), the exit status. Two runs with
# the same input must give byte-identical screenshots and output. A run
# that presses Esc ends at once with status 0 and prints nothing.
# Called with -DTALPIN=<executable> -DINPUT=<script> -DOUT=<folder>.
file(MAKE_DIRECTORY ${OUT})
set(shots 3 350 500 29999 last)
foreach(run first second)
  set(args)
  foreach(frame ${shots})
    file(REMOVE ${OUT}/${run}-${frame}.png)
    list(APPEND args --screenshot ${frame}:${OUT}/${run}-${frame}.png)
  endforeach()
  execute_process(COMMAND ${TALPIN} --headless --input ${INPUT} ${args}
                  OUTPUT_VARIABLE output TIMEOUT 240 RESULT_VARIABLE status)
  if(NOT status EQUAL 27)
    message(FATAL_ERROR "run ${run} ended with status ${status}, not 27 (the Esc of the key wait)")
  endif()
  if(NOT output STREQUAL "e0000000  400\n")
    message(FATAL_ERROR "run ${run} printed [${output}], not the draw page and scan line")
  endif()
endforeach()
foreach(frame ${shots})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/first-${frame}.png ${OUT}/second-${frame}.png
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the screenshots of frame ${frame} differ between two runs")
  endif()
endforeach()

file(WRITE ${OUT}/esc.txt "5 down Esc\n")
execute_process(COMMAND ${TALPIN} --headless --input ${OUT}/esc.txt
                OUTPUT_VARIABLE output TIMEOUT 60 RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "Esc ended the run with status ${status} and output [${output}], not 0 and nothing")
endif()
