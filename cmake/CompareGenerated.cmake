# Script (cmake -P) behind the tests that the committed generated files (audio, pictures) are exactly
# what their generator writes: -DGENERATOR=<program> -DCOMMITTED=<folder> -DSCRATCH=<folder>
# -DEXTENSION=<wav|png> -DREGENERATE=<target that rewrites the committed files>
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE result OUTPUT_QUIET)
if (NOT result EQUAL 0)
    message(FATAL_ERROR "the generator failed: ${result}")
endif()
file(GLOB committed RELATIVE ${COMMITTED} ${COMMITTED}/*.${EXTENSION})
file(GLOB generated RELATIVE ${SCRATCH} ${SCRATCH}/*.${EXTENSION})
list(SORT committed)
list(SORT generated)
if (NOT committed STREQUAL generated)
    message(FATAL_ERROR "committed files (${committed}) differ from generated ones (${generated})")
endif()
foreach(name ${generated})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED}/${name} ${SCRATCH}/${name}
                    RESULT_VARIABLE different)
    if (different)
        message(FATAL_ERROR "${COMMITTED}/${name} is not what the generator writes: run the target ${REGENERATE}")
    endif()
endforeach()
