# Joins the files PARTS (a |-separated list) byte for byte into OUT, replacing OUT
# only when the whole result is written.
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
string(REPLACE "|" ";" part_list "${PARTS}")
execute_process(COMMAND cat ${part_list} OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot join language file parts into ${OUT}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
