// The AAX description's sequence over a recording processor: the steps in order, the temporary processor
// made and deleted inside the call, nothing added when the host offers no descriptor.
#include "AaxProbeProcessor.h"

#include "platform/aax/AaxEffectDescription.h"
#include "platform/aax/AaxInstanceFactory.h"
#include "support/AaxRecordingCollection.h"

#include <gtest/gtest.h>

namespace
{
class AaxDescriptionOverProbe : public ::testing::Test
{
protected:
    AaxRecordingCollection collection;

    void SetUp() override { AaxProbeProcessor::eventLog = &collection.events; }
    void TearDown() override { AaxProbeProcessor::eventLog = nullptr; }

    AAX_Result describe()
    {
        return AaxEffectDescription::describe (&collection, AaxProbeProcessor::create,
                                               AaxInstanceFactory::getInstance());
    }
};
}

TEST_F (AaxDescriptionOverProbe, StepsRunInOrderWithTheTemporaryProcessorInsideTheFill)
{
    ASSERT_EQ (describe(), AAX_SUCCESS);

    const std::vector<std::string> expected {
        // The framework names the effect after the product, then by the processor's display names.
        "NewDescriptor", "probe constructed", "AddName Nimbravox", "AddName Probe", "AddCategory", "AddInstanceFactory",
        "SetProperties", "AddComponent", "SetProperties", "AddComponent", "SetProperties", "AddComponent",
        "probe deleted",
        "AddEffect com.Brovantine.Nimbravox", "SetManufacturerName", "AddPackageName", "AddPackageName",
        "SetPackageVersion"
    };
    EXPECT_EQ (collection.events, expected);
}

TEST_F (AaxDescriptionOverProbe, NoDescriptorGivesTheNullObjectErrorAndNoEffect)
{
    collection.offersDescriptors = false;

    EXPECT_EQ (describe(), AAX_ERROR_NULL_OBJECT); // the number a host sees: AaxNimbravoxTest, through the exported entry point
    EXPECT_EQ (collection.events, std::vector<std::string> { "NewDescriptor" });
    EXPECT_TRUE (collection.addedEffects.empty());
    EXPECT_TRUE (collection.packageNames.empty());
    EXPECT_FALSE (collection.packageVersion.has_value());
}

TEST_F (AaxDescriptionOverProbe, NoCollectionGivesTheNullObjectError)
{
    EXPECT_EQ (AaxEffectDescription::describe (nullptr, AaxProbeProcessor::create, AaxInstanceFactory::getInstance()),
               AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE (collection.events.empty());
}

TEST (AaxEffectDescription, TheTemporaryProcessorKnowsItRunsUnderTheAaxAdapter)
{
    const auto processor = AaxEffectDescription::createProcessor (AaxProbeProcessor::create);
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AAX);

    // The next processor made elsewhere is not mistaken for one.
    AaxProbeProcessor plain;
    EXPECT_EQ (plain.wrapperType, juce::AudioProcessor::wrapperType_Undefined);
}
