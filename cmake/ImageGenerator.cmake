# The program that draws every picture of the editor into resources/images (fixed seeds: the same
# PNGs each run). It is not run by the build: regenerate with `cmake --build build --target nimbravox_generate_images`
# and commit the result. It is built on the JUCE modules alone, not on the library that embeds its output,
# so it also draws the pictures into an empty resources/images. It takes the editor's geometry from
# editor/EditorLayout.h.
juce_add_console_app(nimbravox_image_generator)
target_sources(nimbravox_image_generator PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/ImageGenerator.cpp)
target_include_directories(nimbravox_image_generator PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(nimbravox_image_generator
    PRIVATE
        juce::juce_graphics
        juce::juce_events
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(nimbravox_image_generator PRIVATE JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0)

add_custom_target(nimbravox_generate_images
    COMMAND nimbravox_image_generator ${CMAKE_CURRENT_SOURCE_DIR}/resources/images
    DEPENDS nimbravox_image_generator
    COMMENT "Drawing the editor's pictures into resources/images"
    VERBATIM)

# The committed pictures are exactly what the generator draws.
if (NIMBRAVOX_TESTS)
    add_test(NAME ImageGenerator.CommittedPicturesAreTheGeneratorsOwn
        COMMAND ${CMAKE_COMMAND}
            -DGENERATOR=$<TARGET_FILE:nimbravox_image_generator>
            -DCOMMITTED=${CMAKE_CURRENT_SOURCE_DIR}/resources/images
            -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/generated-images
            -DEXTENSION=png -DREGENERATE=nimbravox_generate_images
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CompareGenerated.cmake)
endif()
