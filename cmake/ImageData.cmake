# Every picture of the editor, compiled in: namespace NimbravoxImages, header <NimbravoxImages.h>,
# one array per file named after it (background.png -> NimbravoxImages::background_png, ..._pngSize).
file(GLOB NIMBRAVOX_IMAGE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*.png)
list(SORT NIMBRAVOX_IMAGE_FILES)
if (NOT NIMBRAVOX_IMAGE_FILES)
    # Only the picture generator can be built then.
    message(WARNING "resources/images holds no pictures: build the target nimbravox_generate_images, then configure again")
    return()
endif()
juce_add_binary_data(nimbravox_image_data
    HEADER_NAME NimbravoxImages.h
    NAMESPACE NimbravoxImages
    SOURCES ${NIMBRAVOX_IMAGE_FILES})
set_target_properties(nimbravox_image_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(nimbravox_core PUBLIC nimbravox_image_data)
