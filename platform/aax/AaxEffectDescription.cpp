/*
 * Answers the host's plug-in scan by turning what a temporary processor reports into an AAX
 * description. GetEffectDescriptions() passes the plug-in's factory to describe(), which obtains a
 * descriptor, has it filled and then adds it to the collection with the package details. Filling
 * it creates the processor, collects its names and tries pairs of stem formats, adding one
 * component for each pair that the processor accepts. The processor is gone again before the
 * effect is added.
 */
#include "platform/aax/AaxEffectDescription.h"

#include "platform/aax/AaxIdentity.h"
#include "platform/aax/AaxInstanceFactory.h"
#include "platform/aax/AaxStemFormats.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace AaxEffectDescription
{
namespace
{
// Describes one input/output pair. The caller has already checked the pair with acceptsLayout(),
// and nothing here checks it again.
void addComponent (AAX_IEffectDescriptor& descriptor, const juce::AudioProcessor& processor,
                   AAX_EStemFormat input, AAX_EStemFormat output)
{
    auto* component = descriptor.NewComponentDescriptor();
    if (component == nullptr)
        return;

    auto* properties = component->NewPropertyMap();
    if (properties != nullptr)
    {
        // The processor derives its IDs from JUCE channel sets, whereas the property map takes the
        // AAX stem formats themselves, so both forms are needed.
        const auto inputSet = AaxStemFormats::toChannelSet (input);
        const auto outputSet = AaxStemFormats::toChannelSet (output);

        properties->AddProperty (AAX_EProperty::manufacturerId, AaxIdentity::manufacturerId());
        properties->AddProperty (AAX_EProperty::productId, AaxIdentity::productId());
        properties->AddProperty (AAX_EProperty::canBypass, 1);
        properties->AddProperty (AAX_EProperty::inputStemFormat, int32_t (input));
        properties->AddProperty (AAX_EProperty::outputStemFormat, int32_t (output));
        // The framework numbers each configuration itself, so that every component has its own IDs.
        properties->AddProperty (AAX_EProperty::plugInIdNative,
                                 processor.getAAXPluginIDForMainBusConfig (inputSet, outputSet, false));
        // The last argument selects the AudioSuite ID; the native ID above is asked for with
        // false.
        properties->AddProperty (AAX_EProperty::plugInIdAudioSuite,
                                 processor.getAAXPluginIDForMainBusConfig (inputSet, outputSet, true));
        properties->AddProperty (AAX_EProperty::multiMonoSupport, 1);
        component->SetProperties (properties);
    }

    descriptor.AddComponent (component);
}

void fillDescriptor (AAX_IEffectDescriptor& descriptor, ProcessorFactory processorFactory,
                     AAX_IInstanceFactory& instanceFactory)
{
    // Built only to be asked, then deleted: its constructor's side effects (worker threads, the preset
    // folder, the default preset) happen on every scan. Asking the real processor keeps the names
    // and layouts described from ever differing from what an instance accepts.
    const auto processor = createProcessor (processorFactory);

    // The product name goes in front and duplicates are dropped by exact, case-sensitive match
    // with the first one kept, so it stays the leading name even if the processor lists it too.
    juce::StringArray names (processor->getAlternateDisplayNames());
    names.insert (0, PluginIdentity::productName);
    names.removeDuplicates (false);

    for (const auto& name : names)
        descriptor.AddName (name.toRawUTF8());

    descriptor.AddCategory (uint32_t (AaxIdentity::category));
    descriptor.AddInstanceFactory (&instanceFactory);

    // Input and output vary independently, so mono in with stereo out is tried as well as the
    // equal pairs; two formats would give four tries.
    for (const auto input : AaxStemFormats::describable)
        for (const auto output : AaxStemFormats::describable)
            if (acceptsLayout (*processor, input, output))
                addComponent (descriptor, *processor, input, output);
}
}

std::unique_ptr<juce::AudioProcessor> createProcessor (ProcessorFactory processorFactory)
{
    // Undone also when the factory throws, so that no later processor takes itself for an AAX one.
    struct WrapperTypeScope
    {
        WrapperTypeScope() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX); }
        ~WrapperTypeScope() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
    };

    const WrapperTypeScope wrapperType;
    // The factory runs while wrapperType is alive, so the processor's constructor sees the AAX
    // type; the type is reset only after the result has been built.
    return std::unique_ptr<juce::AudioProcessor> (processorFactory());
}

bool acceptsLayout (const juce::AudioProcessor& processor, AAX_EStemFormat input, AAX_EStemFormat output)
{
    // This is a copy, so trying a layout leaves the processor's own buses as they are.
    auto layout = processor.getBusesLayout();

    // Bus 0 on each side is written below, so both lists need at least one entry.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    // Further buses, such as a side-chain, are tested as disabled: mono to stereo with one extra
    // input becomes inputs {mono, disabled} and output {stereo}.
    for (auto& set : layout.inputBuses)
        set = juce::AudioChannelSet::disabled();
    for (auto& set : layout.outputBuses)
        set = juce::AudioChannelSet::disabled();

    layout.inputBuses.getReference (0) = AaxStemFormats::toChannelSet (input);
    layout.outputBuses.getReference (0) = AaxStemFormats::toChannelSet (output);
    return processor.checkBusesLayoutSupported (layout);
}

AAX_Result describe (AAX_ICollection* collection, ProcessorFactory processorFactory,
                     AAX_IInstanceFactory& instanceFactory)
{
    // Declared first so that JUCE is initialised before the processor is constructed and stays so
    // until after it has been deleted.
    const juce::ScopedJuceInitialiser_GUI juceGlobals;

    // A null collection and a failed descriptor both end as a null descriptor, so one check covers
    // them and nothing has been registered by then.
    auto* descriptor = collection != nullptr ? collection->NewDescriptor() : nullptr;
    if (descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;

    fillDescriptor (*descriptor, processorFactory, instanceFactory);

    collection->AddEffect (PluginIdentity::aaxIdentifier, descriptor);
    collection->SetManufacturerName (PluginIdentity::makerName);
    // The framework's description text, then the name; the description defaults to the product name.
    collection->AddPackageName (PluginIdentity::productName);
    collection->AddPackageName (PluginIdentity::productName);
    collection->SetPackageVersion (uint32_t (PluginIdentity::versionCode));
    return AAX_SUCCESS;
}
}

AAX_Result GetEffectDescriptions (AAX_ICollection* collection)
{
    // Hands over the same function that creates the plug-in's processors, so the scan describes
    // the real one.
    return AaxEffectDescription::describe (collection, createPluginFilter, AaxInstanceFactory::getInstance());
}
