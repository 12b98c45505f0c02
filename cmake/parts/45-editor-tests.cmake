# The editor's end-to-end tests run the built test host and VST2 plug-in: tell them where those are
# and where to leave their screenshots, and build both before the tests. The test program is made in
# tests/, after this file, so this is finished once the whole tree has been read.
function(nimbravox_finish_editor_tests)
    if (NOT TARGET nimbravox_tests_editor)
        return()
    endif()

    set(host_path "")
    set(plugin_path "")
    if (TARGET nimbravox-host AND TARGET nimbravox_plugin_VST)
        set(host_path "$<TARGET_FILE:nimbravox-host>")
        set(plugin_path "$<TARGET_FILE:nimbravox_plugin_VST>")
        add_dependencies(nimbravox_tests_editor nimbravox-host nimbravox_plugin_VST)
    endif()

    set(folder ${CMAKE_BINARY_DIR}/generated/editor-tests)
    file(GENERATE OUTPUT ${folder}/NimbravoxTestPaths.h CONTENT
"#pragma once
#define NIMBRAVOX_TEST_HOST_PATH \"${host_path}\"
#define NIMBRAVOX_VST2_PATH \"${plugin_path}\"
#define NIMBRAVOX_SCREENSHOT_FOLDER \"${CMAKE_BINARY_DIR}/screenshots\"
")
    target_include_directories(nimbravox_tests_editor PRIVATE ${folder})
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nimbravox_finish_editor_tests)
