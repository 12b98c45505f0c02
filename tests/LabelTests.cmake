# Read by CTest (not by CMake) right after a test program's tests are listed: labels each test with its
# folder, and with `concurrency` when its name matches one of the folder's patterns. A pattern that
# matches no test (a test renamed, say) would drop that test from the TSan run without a word: the
# test ConcurrencyLabel.EveryPatternNamesATestIn_<folder> fails instead.
#   NIMBRAVOX_LABEL_TESTS     the program's tests
#   NIMBRAVOX_LABEL_FOLDER    its folder, the label of all of them
#   NIMBRAVOX_LABEL_PATTERNS  the regular expressions of its concurrency tests
#   NIMBRAVOX_LABEL_CMAKE     the cmake program, to run the check
set(unmatched ${NIMBRAVOX_LABEL_PATTERNS})

foreach(test IN LISTS NIMBRAVOX_LABEL_TESTS)
    set(labels ${NIMBRAVOX_LABEL_FOLDER})
    foreach(pattern IN LISTS NIMBRAVOX_LABEL_PATTERNS)
        if (test MATCHES "${pattern}")
            set(labels ${NIMBRAVOX_LABEL_FOLDER} concurrency)
            list(REMOVE_ITEM unmatched "${pattern}")
        endif()
    endforeach()
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
endforeach()

if (NIMBRAVOX_LABEL_PATTERNS AND NIMBRAVOX_LABEL_TESTS)
    set(check ConcurrencyLabel.EveryPatternNamesATestIn_${NIMBRAVOX_LABEL_FOLDER})
    if (unmatched)
        add_test(${check} ${NIMBRAVOX_LABEL_CMAKE} -E echo "no test matches the concurrency patterns: ${unmatched}")
    else()
        add_test(${check} ${NIMBRAVOX_LABEL_CMAKE} -E echo "every concurrency pattern names a test")
    endif()
    set_tests_properties(${check} PROPERTIES FAIL_REGULAR_EXPRESSION "no test matches" LABELS ${NIMBRAVOX_LABEL_FOLDER})
endif()
