#pragma once
// The interfaces between an AAX host and this library, as far as the plug-in uses them: the host's side
// (collection, effect descriptor, component descriptor, property map) and the plug-in's side (instance
// factory, effect instance). Only plain C types cross them, so a host built apart from the library can
// implement and call them through the exported entry points.

#include "platform/aax/AaxTypes.h"

class AAX_IEffectInstance;

/** Key/value properties of one component. Owned by the host. */
class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty (AAX_EProperty property, int32_t value) = 0;
};

/** One channel configuration of an effect. Owned by the host; it hands out the property map. */
class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;

    /** A new, empty property map owned by the host (nullptr when it has none). */
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    /** Attaches a filled map to this component. */
    virtual AAX_Result SetProperties (AAX_IPropertyMap* properties) = 0;
};

/** Creates the plug-in's instances; lives as long as the library. */
class AAX_IInstanceFactory
{
public:
    virtual ~AAX_IInstanceFactory() = default;

    /** A new instance with its own processor; the caller owns it and deletes it. */
    virtual AAX_IEffectInstance* CreateInstance() = 0;
};

/** The description of one effect: names, category, its components and how to make instances. Owned by the host. */
class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;

    virtual AAX_Result AddName (const char* name) = 0;
    /** A combination of AAX_EPlugInCategory bits. */
    virtual AAX_Result AddCategory (uint32_t categories) = 0;
    /** A new component owned by the host (nullptr when it has none); it belongs to the effect once added. */
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent (AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddInstanceFactory (AAX_IInstanceFactory* factory) = 0;
};

/** The host's collection of the effects one library describes. */
class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;

    /** A new effect descriptor owned by the host, or nullptr when it cannot give one. */
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect (const char* effectId, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName (const char* name) = 0;
    virtual AAX_Result AddPackageName (const char* name) = 0;
    virtual AAX_Result SetPackageVersion (uint32_t version) = 0;
};

/** What the host chooses for an instance before it processes: one of the described components, its rate
    and the longest block it means to send. */
struct AAX_InstanceSetup
{
    AAX_EStemFormat inputStemFormat;
    AAX_EStemFormat outputStemFormat;
    double sampleRate;
    int32_t maxBlockSize;
};

/** One published parameter, as the host lists it. Texts are null-terminated UTF-8, cut to fit. */
struct AAX_ParameterInfo
{
    char identifier[32];
    char longName[64];
    char shortName[32];
    double defaultValue;
    double minimumValue;
    double maximumValue;
    int32_t numSteps;
    AAX_EParameterType type;
    AAX_ETaper taper;
    bool automatable;
};

/** One plug-in instance as the host drives it.
    Threads: Initialise and the chunk calls on a host thread, never while Process runs on another thread
    unless the processor's own locks cover it (they do: the processor's state calls take its callback lock);
    parameters from any host thread; Process on the audio thread. */
class AAX_IEffectInstance
{
public:
    virtual ~AAX_IEffectInstance() = default;

    /** Publishes the parameters, sets the channel layout and prepares the processor. Until it succeeds the
        instance has no parameters and Process leaves the buffers alone. */
    virtual AAX_Result Initialise (const AAX_InstanceSetup& setup) = 0;

    virtual int32_t GetNumberOfParameters() const = 0;
    virtual AAX_Result GetParameterInfo (int32_t index, AAX_ParameterInfo* info) const = 0;
    virtual AAX_Result GetParameterValue (const char* parameterId, double* normalisedValue) const = 0;
    virtual AAX_Result SetParameterValue (const char* parameterId, double normalisedValue) = 0;
    /** The parameter's display text of any value (not only the current one). */
    virtual AAX_Result GetParameterText (const char* parameterId, double normalisedValue,
                                         char* text, int32_t capacity) const = 0;

    /** One block: one pointer per channel of the chosen input and output stem formats, numSamples each.
        Inputs and outputs may be the same buffers. */
    virtual void Process (const float* const* inputs, float* const* outputs, int32_t numSamples) noexcept = 0;

    virtual AAX_Result GetChunkSize (AAX_CTypeID chunkId, uint32_t* size) const = 0;
    /** Writes the chunk into data (which may be null when capacity is 0); when capacity is too small,
        writes nothing, stores the size needed and returns AAX_ERROR_BUFFER_TOO_SMALL. */
    virtual AAX_Result GetChunk (AAX_CTypeID chunkId, void* data, uint32_t capacity, uint32_t* size) const = 0;
    virtual AAX_Result SetChunk (AAX_CTypeID chunkId, const void* data, uint32_t size) = 0;
};
