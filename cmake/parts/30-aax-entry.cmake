# The ACF entry points of the AAX layer, exported from the same Nimbravox.so as the VST2 ones. They are
# compiled into the plug-in target itself: in nimbravox_core nothing would reference them, so the static
# link would drop them.
if (NOT TARGET nimbravox_plugin_VST)
    message(FATAL_ERROR "30-aax-entry.cmake needs the VST2 plug-in target nimbravox_plugin_VST")
endif()

target_sources(nimbravox_plugin_VST PRIVATE ${CMAKE_SOURCE_DIR}/platform/aax/entry/AcfEntryPoints.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/aax/entry/AcfEntryPoints.cpp
    PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")

# Where the tests find the built library.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/generated/NimbravoxPluginFile.h
     CONTENT "#pragma once\n#define NIMBRAVOX_PLUGIN_FILE \"$<TARGET_FILE:nimbravox_plugin_VST>\"\n")
target_include_directories(nimbravox_core INTERFACE ${CMAKE_BINARY_DIR}/generated)
