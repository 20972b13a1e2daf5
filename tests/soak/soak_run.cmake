# One soak run of a program's executable: a generated script, a long
# headless run, and what must hold afterwards.
#   -DPROGRAM=<executable> -DNAME=<program> -DTOOL=<soak_script> -DFRAMES=N
#   -DOFFSET=K -DOUT=<folder> [-DSTATUS=<expected exit status>]
#   [-DCONSOLE=<regex the standard output must match>]
#   [-DENDS_ITSELF=ON: no --frames limit, the program ends on its own]
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
set(limit --frames ${FRAMES})
if(ENDS_ITSELF)
  set(limit)
endif()
set(run ${NAME}-${OFFSET})
file(REMOVE_RECURSE ${OUT}/${run})
file(MAKE_DIRECTORY ${OUT}/${run})
set(script ${OUT}/${run}/input.txt)
execute_process(COMMAND ${TOOL} ${NAME} ${FRAMES} ${OFFSET} OUTPUT_FILE ${script} RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the soak script for ${NAME} could not be made (status ${made})")
endif()

# The run ends at the last frame (status 0), or, for a program that ends by
# itself, through its own end.
execute_process(COMMAND ${PROGRAM} --headless ${limit} --input ${script}
                        --screenshot 1000:${OUT}/${run}/early.png --screenshot last:${OUT}/${run}/last.png
                WORKING_DIRECTORY ${OUT}/${run}
                RESULT_VARIABLE status OUTPUT_VARIABLE console ERROR_VARIABLE errors)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "${NAME} ended with status ${status}, not ${STATUS}; standard error:\n${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "${NAME} wrote to standard error during the run:\n${errors}")
endif()
if(DEFINED CONSOLE AND NOT console MATCHES "${CONSOLE}")
  message(FATAL_ERROR "${NAME}'s console output '${console}' does not match '${CONSOLE}'")
endif()
foreach(picture early last)
  if(NOT EXISTS ${OUT}/${run}/${picture}.png)
    message(FATAL_ERROR "${NAME} wrote no ${picture}.png")
  endif()
endforeach()
file(GLOB leftovers ${OUT}/${run}/*.tmp*)
if(leftovers)
  message(FATAL_ERROR "${NAME} left temporary files: ${leftovers}")
endif()
