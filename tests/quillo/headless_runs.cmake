# Two headless runs of quillo with the same input must give byte-identical
# screenshots; a run that presses Esc must end with status 0.
# Called with -DQUILLO=<executable> -DINPUT=<script> -DOUT=<folder>.
file(MAKE_DIRECTORY ${OUT})
foreach(run first second)
  file(REMOVE ${OUT}/${run}-20.png ${OUT}/${run}-90.png)
  execute_process(COMMAND ${QUILLO} --headless --frames 90 --input ${INPUT}
                          --screenshot 20:${OUT}/${run}-20.png --screenshot 90:${OUT}/${run}-90.png
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "headless run ${run} ended with status ${status}")
  endif()
endforeach()
foreach(frame 20 90)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/first-${frame}.png ${OUT}/second-${frame}.png
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "the screenshots of frame ${frame} differ between two runs")
  endif()
endforeach()

# No frame limit: only Esc can end this run (the timeout catches a miss).
file(WRITE ${OUT}/esc.txt "5 down Esc\n")
execute_process(COMMAND ${QUILLO} --headless --input ${OUT}/esc.txt TIMEOUT 60 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Esc ended the run with status ${status}, not 0")
endif()
