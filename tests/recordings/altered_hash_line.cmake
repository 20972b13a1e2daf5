# Verifies a copy of a kept recording whose hash of frame 60 (a frame with
# a kept picture) was altered: the check must fail with status 1, name
# frame 60 and write its expected, actual and difference pictures.
# Called with -DPROGRAM=<executable> -DRECORDING=<file.rec> -DOUT=<folder>.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(READ ${RECORDING} text)
string(REGEX MATCH "#@ frame 60 [0-9a-f]+" line "${text}")
if(line STREQUAL "")
  message(FATAL_ERROR "${RECORDING} has no hash of frame 60")
endif()
string(REPLACE "${line}" "#@ frame 60 0123456789abcdef" text "${text}")
file(WRITE ${OUT}/altered.rec "${text}")
file(COPY_FILE ${RECORDING}.pictures ${OUT}/altered.rec.pictures)
execute_process(COMMAND ${PROGRAM} --verify ${OUT}/altered.rec --diff-dir ${OUT}/diff
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "status ${status}, not 1: ${output}${errors}")
endif()
if(NOT output MATCHES "frame 60 differs from the recording: hash [0-9a-f]+, recorded 0123456789abcdef")
  message(FATAL_ERROR "frame 60 not named: ${output}")
endif()
foreach(picture expected actual diff)
  if(NOT EXISTS ${OUT}/diff/frame-60-${picture}.png)
    message(FATAL_ERROR "no ${picture} picture of frame 60: ${output}")
  endif()
endforeach()
# The picture itself is unchanged: the expected and the actual are the same file.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/diff/frame-60-expected.png
                        ${OUT}/diff/frame-60-actual.png RESULT_VARIABLE differ)
if(NOT differ EQUAL 0 OR NOT output MATCHES "0 pixels differ")
  message(FATAL_ERROR "the kept picture of frame 60 is not the replayed one: ${output}")
endif()
