# The VST2 plug-in Nimbravox.so: JUCE's VST2 adapter over the FST shim (platform/vst2), around the
# processor in nimbravox_core. Only the adapter's own sources compile here; the JUCE modules and
# the product's code come from nimbravox_core.
juce_add_plugin(nimbravox_plugin
    PRODUCT_NAME "${NIMBRAVOX_PRODUCT_NAME}"
    COMPANY_NAME "${NIMBRAVOX_MAKER_NAME}"
    PLUGIN_MANUFACTURER_CODE "${NIMBRAVOX_MAKER_CODE}"
    PLUGIN_CODE "${NIMBRAVOX_PLUGIN_CODE}"
    VERSION "${PROJECT_VERSION}"
    FORMATS VST
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST2_CATEGORY kPlugCategEffect
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The shared-code target gets nothing but JUCE's small plug-in utility source; linking the modules
# themselves here would compile them a second time. The adapter needs core's include paths and
# definitions (JUCE_MODULE_AVAILABLE_*, the JUCE options) to agree with what core was built with.
target_link_libraries(nimbravox_plugin PRIVATE nimbravox_core)
target_link_libraries(nimbravox_plugin_VST PRIVATE nimbravox_core)
target_compile_options(nimbravox_plugin_VST PRIVATE -Wno-cpp)  # FST's notes to itself
# JUCE 7 would give the effect version in hex (0x10000); the plug-in has always reported 100.
target_compile_definitions(nimbravox_plugin_VST PRIVATE JucePlugin_VSTChunkStructureVersion=${NIMBRAVOX_VST2_VERSION})
set_target_properties(nimbravox_plugin_VST PROPERTIES PREFIX "")  # Nimbravox.so, as hosts list it

set(NIMBRAVOX_VST2_INSTALL_DIR "$ENV{HOME}/.vst" CACHE PATH "Where cmake --install puts Nimbravox.so")
install(TARGETS nimbravox_plugin_VST LIBRARY DESTINATION "${NIMBRAVOX_VST2_INSTALL_DIR}")

# Our own entry points put a guard around the adapter's effect: the adapter's entry is renamed (and
# its old-style "main" made weak) for its own source only.
target_sources(nimbravox_plugin_VST PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/vst2/Vst2HostGuard.cpp)
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp
    TARGET_DIRECTORY nimbravox_plugin_VST
    PROPERTIES COMPILE_OPTIONS "-include;${CMAKE_CURRENT_SOURCE_DIR}/platform/vst2/JuceEntryRenamed.h")
