# The ACF entry points of the AAX layer (platform/aax/AcfEntryPoints.cpp, in nimbravox_core) are
# exported from the same Nimbravox.so as the VST2 ones. Nothing in the library calls them, so the
# linker is told to keep them; the file gives them default visibility.
if (NOT TARGET nimbravox_plugin_VST)
    message(FATAL_ERROR "AaxEntryPoints.cmake needs the VST2 plug-in target nimbravox_plugin_VST")
endif()

foreach(entry ACFStartup ACFShutdown ACFRegisterPlugin ACFRegisterComponent ACFGetClassFactory
              ACFCanUnloadNow ACFGetSDKVersion)
    target_link_options(nimbravox_plugin_VST PRIVATE "LINKER:--undefined=${entry}")
endforeach()
