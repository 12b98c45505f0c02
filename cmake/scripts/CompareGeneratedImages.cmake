# Runs the picture generator into a scratch folder and fails when any committed picture differs from
# what it draws: the pictures in resources/images must be exactly the generator's (fixed seeds).
# -DGENERATOR=<program> -DCOMMITTED=<resources/images> -DSCRATCH=<folder>
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE result OUTPUT_QUIET)
if (NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed (${result})")
endif()

file(GLOB generated RELATIVE ${SCRATCH} ${SCRATCH}/*.png)
file(GLOB committed RELATIVE ${COMMITTED} ${COMMITTED}/*.png)
list(SORT generated)
list(SORT committed)
if (NOT generated STREQUAL committed)
    message(FATAL_ERROR "pictures differ in name: generated [${generated}], committed [${committed}]")
endif()

foreach(name ${generated})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name} ${COMMITTED}/${name} RESULT_VARIABLE differs)
    if (differs)
        message(FATAL_ERROR "${name} is not what the generator draws: regenerate resources/images")
    endif()
endforeach()
list(LENGTH generated count)
message(STATUS "${count} pictures match the generator")
