# Who the plug-in is: one definition for the VST2 adapter (Vst2Plugin.cmake), the AAX description
# and the product's code (plugin/PluginIdentity.cpp).
set(NIMBRAVOX_PRODUCT_NAME "Nimbravox")
set(NIMBRAVOX_MAKER_NAME "Brovantine")
set(NIMBRAVOX_PLUGIN_CODE "Kx4n")
set(NIMBRAVOX_MAKER_CODE "QzMk")
set(NIMBRAVOX_AAX_IDENTIFIER "com.Brovantine.Nimbravox")

# The texts of the About window and the manual's address are settings of each build.
set(NIMBRAVOX_CREDITS_PROGRAMMING "the Brovantine development team" CACHE STRING "About window: who programmed it")
set(NIMBRAVOX_CREDITS_DESIGN "the Brovantine design team" CACHE STRING "About window: who designed it")
set(NIMBRAVOX_CREDITS_STUDIO "Brovantine Studio" CACHE STRING "About window: the design studio")
set(NIMBRAVOX_MANUAL_URL "https://brovantine.example/manuals/Nimbravox-Manual.pdf" CACHE STRING
    "Address of the online manual (options menu)")

math(EXPR NIMBRAVOX_VERSION_CODE
     "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
     OUTPUT_FORMAT HEXADECIMAL)

# VST2 hosts get the version in decimal digits, 1.0.0 as 100.
math(EXPR NIMBRAVOX_VST2_VERSION "${PROJECT_VERSION_MAJOR} * 100 + ${PROJECT_VERSION_MINOR} * 10 + ${PROJECT_VERSION_PATCH}")

set_property(SOURCE ${CMAKE_SOURCE_DIR}/plugin/PluginIdentity.cpp
    APPEND PROPERTY COMPILE_DEFINITIONS
        NIMBRAVOX_PRODUCT_NAME="${NIMBRAVOX_PRODUCT_NAME}"
        NIMBRAVOX_MAKER_NAME="${NIMBRAVOX_MAKER_NAME}"
        NIMBRAVOX_PLUGIN_CODE="${NIMBRAVOX_PLUGIN_CODE}"
        NIMBRAVOX_MAKER_CODE="${NIMBRAVOX_MAKER_CODE}"
        NIMBRAVOX_AAX_IDENTIFIER="${NIMBRAVOX_AAX_IDENTIFIER}"
        NIMBRAVOX_VERSION_STRING="${PROJECT_VERSION}"
        NIMBRAVOX_VERSION_CODE=${NIMBRAVOX_VERSION_CODE}
        NIMBRAVOX_CREDITS_PROGRAMMING="${NIMBRAVOX_CREDITS_PROGRAMMING}"
        NIMBRAVOX_CREDITS_DESIGN="${NIMBRAVOX_CREDITS_DESIGN}"
        NIMBRAVOX_CREDITS_STUDIO="${NIMBRAVOX_CREDITS_STUDIO}"
        NIMBRAVOX_MANUAL_URL="${NIMBRAVOX_MANUAL_URL}")
