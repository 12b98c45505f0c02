# JUCE's VST2 hosting inside nimbravox_core compiles against the project's FST shim. juce_set_vst2_sdk_path
# only reaches plug-in targets, and a plain FST copy in a system folder would otherwise be found
# first without a word: name the shim folder explicitly, for core and everything that links it.
target_include_directories(nimbravox_core BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/platform/vst2)

# FST #warns about its own open questions in every file that includes it (JUCE's hosting, the
# test host, the tests of the shim).
target_compile_options(nimbravox_core PUBLIC -Wno-cpp)
