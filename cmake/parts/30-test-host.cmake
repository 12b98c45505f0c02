# nimbravox-host: the command-line VST2 host of the tests and the demo (tools/host), on JUCE's VST2
# hosting inside nimbravox_core and the same FST shim as the plug-in.
file(GLOB NIMBRAVOX_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/host/*.cpp)
add_executable(nimbravox-host ${NIMBRAVOX_HOST_SOURCES})
target_link_libraries(nimbravox-host PRIVATE nimbravox_core)
target_compile_options(nimbravox-host PRIVATE -Wall -Wextra)

# The host tests (tests/host) run the host on the freshly built plug-in. Their target is made in
# tests/, after this file: hand them both paths once the whole tree is read, and make sure both are
# built first, so that CTest itself builds nothing.
function(nimbravox_wire_host_tests)
    if (TARGET nimbravox_tests_host)
        target_compile_definitions(nimbravox_tests_host PRIVATE
            NIMBRAVOX_TEST_HOST="$<TARGET_FILE:nimbravox-host>"
            NIMBRAVOX_VST2_PLUGIN="$<TARGET_FILE:nimbravox_plugin_VST>")
        add_dependencies(nimbravox_tests_host nimbravox-host nimbravox_plugin_VST)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nimbravox_wire_host_tests)
