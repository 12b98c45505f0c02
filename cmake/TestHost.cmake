# nimbravox-host: the command-line VST2 host of the tests and the demo (tools/host), on JUCE's VST2
# hosting inside nimbravox_core and the same FST shim as the plug-in.
file(GLOB NIMBRAVOX_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/host/*.cpp)
add_executable(nimbravox-host ${NIMBRAVOX_HOST_SOURCES})
target_link_libraries(nimbravox-host PRIVATE nimbravox_core)
target_compile_options(nimbravox-host PRIVATE -Wall -Wextra)

