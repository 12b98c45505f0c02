# The state and preset readers under libFuzzer. The normal build replays the committed corpus as a test;
# real fuzzing is opt-in, with clang (see tests/fuzz/README.md):
#   cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DNIMBRAVOX_SANITIZER=address -DNIMBRAVOX_FUZZ=ON
option(NIMBRAVOX_FUZZ "Build the libFuzzer targets (clang only)" OFF)
set(NIMBRAVOX_FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz)

if (NIMBRAVOX_FUZZ)
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "NIMBRAVOX_FUZZ needs clang (libFuzzer): set CMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage feedback from the product's code and the framework's parser alike.
    target_compile_options(nimbravox_core PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(nimbravox_core INTERFACE -fsanitize=fuzzer-no-link)
    add_executable(nimbravox_fuzz_state ${NIMBRAVOX_FUZZ_DIR}/StateFuzzTarget.cpp)
    target_compile_options(nimbravox_fuzz_state PRIVATE -Wall -Wextra -fsanitize=fuzzer)
    target_link_options(nimbravox_fuzz_state PRIVATE -fsanitize=fuzzer)
    target_link_libraries(nimbravox_fuzz_state PRIVATE nimbravox_core)
endif()

if (NIMBRAVOX_TESTS)
    add_executable(nimbravox_fuzz_state_replay ${NIMBRAVOX_FUZZ_DIR}/StateFuzzTarget.cpp ${NIMBRAVOX_FUZZ_DIR}/CorpusReplay.cpp)
    target_compile_options(nimbravox_fuzz_state_replay PRIVATE -Wall -Wextra)
    target_link_libraries(nimbravox_fuzz_state_replay PRIVATE nimbravox_core)
    add_test(NAME StateFuzz.CorpusReplaysCleanly
             COMMAND nimbravox_fuzz_state_replay ${NIMBRAVOX_FUZZ_DIR}/corpus/state)
    set_tests_properties(StateFuzz.CorpusReplaysCleanly PROPERTIES TIMEOUT 120)
endif()
