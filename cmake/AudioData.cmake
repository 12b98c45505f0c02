# The nine embedded audio files (written by nimbravox_audio_generator, committed), compiled into the
# core library as NimbravoxAudioData::ImpulseShort_wav and so on.
juce_add_binary_data(nimbravox_audio_data
    HEADER_NAME NimbravoxAudioData.h
    NAMESPACE NimbravoxAudioData
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/ImpulseShort.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/ImpulseLong.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/NoiseBed.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/Click0.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/Click1.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/Click2.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/Click3.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/Click4.wav
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/audio/Click5.wav)
set_target_properties(nimbravox_audio_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(nimbravox_core PUBLIC nimbravox_audio_data)
