// What the ACF entry points are routed to: start-up counting, the class factory, unloading, components.
#include "platform/aax/AaxLibrary.h"

#include <gtest/gtest.h>

#include <memory>

TEST (AaxLibrary, StartupsAndShutdownsPairUpAndAShutdownTooManyIsRefused)
{
    // The refused call must not count. If it took the counter to −1, the two start-ups below would
    // reach only 1 and the second shutdown would fail.
    EXPECT_EQ (AaxLibrary::shutdown(), AAX_ERROR_NOT_STARTED);
    EXPECT_EQ (AaxLibrary::startup(), AAX_SUCCESS);
    EXPECT_EQ (AaxLibrary::startup(), AAX_SUCCESS);
    EXPECT_EQ (AaxLibrary::shutdown(), AAX_SUCCESS);
    EXPECT_EQ (AaxLibrary::shutdown(), AAX_SUCCESS);
    EXPECT_EQ (AaxLibrary::shutdown(), AAX_ERROR_NOT_STARTED);
}

TEST (AaxLibrary, TheClassFactoryOfTheEffectMakesInstancesAndTheLibraryStaysWhileOneLives)
{
    AAX_IInstanceFactory* factory = nullptr;
    ASSERT_EQ (AaxLibrary::getClassFactory (PluginIdentity::aaxIdentifier, &factory), AAX_SUCCESS);
    ASSERT_EQ (factory, &AaxLibrary::getInstanceFactory());
    // Holding the factory does not keep the library loaded; only instances made from it do.
    EXPECT_EQ (AaxLibrary::canUnloadNow(), AAX_SUCCESS);

    // CreateInstance hands over ownership, and deleting an instance is what lowers the live count.
    std::unique_ptr<AAX_IEffectInstance> first (factory->CreateInstance()), second (factory->CreateInstance());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);
    EXPECT_EQ (AaxLibrary::getNumLiveInstances(), 2);
    EXPECT_EQ (AaxLibrary::canUnloadNow(), AAX_RESULT_BUSY);

    // One of the two is still alive, so the library stays busy until the second goes as well.
    first.reset();
    EXPECT_EQ (AaxLibrary::canUnloadNow(), AAX_RESULT_BUSY);
    second.reset();
    EXPECT_EQ (AaxLibrary::canUnloadNow(), AAX_SUCCESS);
}

TEST (AaxLibrary, UnknownEffectsComponentsAndNullArgumentsAreRefused)
{
    // Starts out non-null, so the null found after the unknown identifier shows that the call
    // cleared it.
    AAX_IInstanceFactory* factory = &AaxLibrary::getInstanceFactory();
    EXPECT_EQ (AaxLibrary::getClassFactory ("com.Brovantine.Other", &factory), AAX_ERROR_UNKNOWN_EFFECT);
    EXPECT_EQ (factory, nullptr);
    EXPECT_EQ (AaxLibrary::getClassFactory (nullptr, &factory), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (AaxLibrary::getClassFactory (PluginIdentity::aaxIdentifier, nullptr), AAX_ERROR_NULL_OBJECT);

    // Preset to a non-null address for the same reason: a refused component must leave null
    // behind, not the old pointer.
    void* component = &factory;
    EXPECT_EQ (AaxLibrary::registerComponent (0, &component), AAX_ERROR_NO_SUCH_COMPONENT);
    EXPECT_EQ (component, nullptr);
    EXPECT_EQ (AaxLibrary::registerComponent (0, nullptr), AAX_ERROR_NULL_OBJECT);

    uint64_t version = 0;
    EXPECT_EQ (AaxLibrary::getSdkVersion (&version), AAX_SUCCESS);
    EXPECT_EQ (version, aaxLayerInterfaceVersion);
    EXPECT_EQ (AaxLibrary::getSdkVersion (nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (AaxLibrary::registerPlugin (nullptr), AAX_ERROR_NULL_OBJECT);
}
