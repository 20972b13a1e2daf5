# NAME.wasm.js: the program's wasm inside a script, for a page opened from
# a file, where it cannot be fetched (page.js hands it to the program).
#   cmake -DWASM=NAME.wasm -DOUTPUT=NAME.wasm.js -P wasm_script.cmake
execute_process(COMMAND base64 -w0 ${WASM} OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot encode ${WASM}")
endif()
file(WRITE ${OUTPUT}.part "window.programWasm = '${encoded}';\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
