#pragma once
// Plain types of the project's own AAX layer: result codes, four-character codes, the enumerations that
// the effect description uses. The exported C entry points use these too.

#include "plugin/PluginIdentity.h"

#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;

// The two codes of the host protocol that the description returns.
constexpr AAX_Result AAX_SUCCESS = 0;
constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;

// This layer's own failure codes (instances, chunks, the ACF routing); kept apart from the protocol's range.
constexpr AAX_Result AAX_ERROR_UNSUPPORTED_LAYOUT = -20901;
constexpr AAX_Result AAX_ERROR_UNKNOWN_PARAMETER = -20903;
constexpr AAX_Result AAX_ERROR_UNKNOWN_CHUNK = -20904;
constexpr AAX_Result AAX_ERROR_BUFFER_TOO_SMALL = -20905;
constexpr AAX_Result AAX_ERROR_UNKNOWN_EFFECT = -20906;
constexpr AAX_Result AAX_ERROR_NO_SUCH_COMPONENT = -20907;
constexpr AAX_Result AAX_ERROR_NOT_STARTED = -20908;
constexpr AAX_Result AAX_ERROR_CHUNK_TOO_LARGE = -20909;
constexpr AAX_Result AAX_ERROR_UNEXPECTED = -20910;

/** The answer of ACFCanUnloadNow while instances are alive: "not now", as opposed to AAX_SUCCESS. */
constexpr AAX_Result AAX_RESULT_BUSY = 1;

/** Channel formats of a component's input and output. The layer knows the common speaker layouts so that a
    description can probe (and the processor can refuse) more than the two it accepts. */
enum class AAX_EStemFormat : int32_t
{
    none,
    mono,
    stereo,
    lcr,
    quad,
    surround50,
    surround51,
    surround70,
    surround71
};

/** Plug-in categories a description can name; a description may combine several (bit flags). */
enum class AAX_EPlugInCategory : uint32_t
{
    none = 0,
    eq = 1u << 0,
    dynamics = 1u << 1,
    pitchShift = 1u << 2,
    reverb = 1u << 3,
    delay = 1u << 4,
    modulation = 1u << 5,
    harmonic = 1u << 6,
    noiseReduction = 1u << 7,
    dither = 1u << 8,
    soundField = 1u << 9,
    hardwareGenerators = 1u << 10,
    softwareInstrument = 1u << 11
};

/** Keys of a component's property map. */
enum class AAX_EProperty : int32_t
{
    manufacturerId,
    productId,
    plugInIdNative,
    plugInIdAudioSuite,
    inputStemFormat,
    outputStemFormat,
    canBypass,
    multiMonoSupport,
    supportsSideChainInput
};

enum class AAX_EParameterType : int32_t
{
    continuous,
    discrete
};

/** Mapping of a parameter's normalised value to its real value; the layer's parameters are all linear. */
enum class AAX_ETaper : int32_t
{
    linear
};

/** Identifier of the only chunk an instance keeps: the processor's host state (the framework's chunk type). */
constexpr AAX_CTypeID aaxStateChunkId = AAX_CTypeID (PluginIdentity::fourCharCode ("juce"));

/** Number that ACFGetSDKVersion reports: the revision of this layer's interfaces (AaxInterfaces.h). */
constexpr uint64_t aaxLayerInterfaceVersion = 1;
