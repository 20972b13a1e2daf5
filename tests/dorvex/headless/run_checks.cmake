# Runs the dorvex executable headless: the same seed and script give
# byte-identical screenshots, another seed another picture, and the VESA
# checks print their messages and end with status 0.
# Expects -DDORVEX=<executable> -DSCRIPT=<input script> -DWORK=<scratch folder>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(fly seed png)
  execute_process(COMMAND ${DORVEX} --headless --seed ${seed} --frames 40 --input ${SCRIPT}
                          --screenshot 40:${png}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT EXISTS ${png})
    message(FATAL_ERROR "headless run with seed ${seed} failed (${status}): ${errors}")
  endif()
endfunction()

fly(4321 ${WORK}/first.png)
fly(4321 ${WORK}/second.png)
fly(4322 ${WORK}/other.png)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.png ${WORK}/second.png
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "two runs with seed 4321 gave different pictures")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.png ${WORK}/other.png
                RESULT_VARIABLE same)
if(same EQUAL 0)
  message(FATAL_ERROR "seeds 4321 and 4322 gave the same picture")
endif()

function(expect_vesa_message vbe expected)
  execute_process(COMMAND ${DORVEX} --headless --frames 5 --vbe ${vbe}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "--vbe ${vbe}: exit status ${status}, expected 0")
  endif()
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "--vbe ${vbe}: printed [${output}], expected [${expected}]")
  endif()
endfunction()

expect_vesa_message(none "\n\n FATAL ERROR!!!")
expect_vesa_message(1.2 "\n\nThis program requires VESA version 2.0 or higher\nYour VESA version is 1.2.\nTry UniVBE\n")
