# The program that draws every picture of the editor into resources/images (fixed seeds: the same
# PNGs each run). It is not run by the build: regenerate with `cmake --build build --target nimbravox_generate_images`
# and commit the result.
add_executable(nimbravox_image_generator ${CMAKE_CURRENT_SOURCE_DIR}/tools/ImageGenerator.cpp)
target_link_libraries(nimbravox_image_generator PRIVATE nimbravox_core)
target_compile_options(nimbravox_image_generator PRIVATE -Wall -Wextra)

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
