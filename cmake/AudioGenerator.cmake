# The generator of the embedded audio (plain C++, no JUCE). Its output is committed in resources/audio;
# `cmake --build build --target nimbravox_generate_audio` writes it again (the same bytes: fixed seeds).
file(GLOB NIMBRAVOX_AUDIO_GENERATOR_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/audio/*.cpp)
add_executable(nimbravox_audio_generator ${NIMBRAVOX_AUDIO_GENERATOR_SOURCES})
target_compile_options(nimbravox_audio_generator PRIVATE -Wall -Wextra)

add_custom_target(nimbravox_generate_audio
    COMMAND nimbravox_audio_generator ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio
    COMMENT "Writing the embedded audio into resources/audio"
    VERBATIM)

if (NIMBRAVOX_TESTS)
    # The committed files must be what the generator writes now.
    add_test(NAME AudioGenerator.ReproducesTheCommittedFiles
        COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:nimbravox_audio_generator>
                -DCOMMITTED=${CMAKE_CURRENT_SOURCE_DIR}/resources/audio
                -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/generated-audio
                -DEXTENSION=wav -DREGENERATE=nimbravox_generate_audio
                -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CompareGenerated.cmake)
endif()
