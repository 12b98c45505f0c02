// The ACF entry points as the test program links them: start-up counting, the class factory,
// unloading, components, the version; the built library's exports are checked in tests/host.
#include "platform/aax/AaxInstanceFactory.h"
#include "platform/aax/AcfEntryPoints.h"

#include <gtest/gtest.h>

#include <memory>

TEST (AcfEntryPoints, StartupsAndShutdownsPairUpAndAShutdownTooManyIsRefused)
{
    // The count is shared by the whole process, so this expects every earlier start-up to be
    // paired; the test itself also ends at zero.
    EXPECT_EQ (ACFShutdown(), AAX_ERROR_NOT_STARTED);
    EXPECT_EQ (ACFStartup(), AAX_SUCCESS);
    EXPECT_EQ (ACFStartup(), AAX_SUCCESS);
    EXPECT_EQ (ACFShutdown(), AAX_SUCCESS);
    EXPECT_EQ (ACFShutdown(), AAX_SUCCESS);
    // Two start-ups allow exactly two shutdowns, and the third is refused like the one before any
    // start-up.
    EXPECT_EQ (ACFShutdown(), AAX_ERROR_NOT_STARTED);
}

TEST (AcfEntryPoints, TheClassFactoryOfTheEffectMakesInstancesAndTheLibraryStaysWhileOneLives)
{
    AAX_IInstanceFactory* factory = nullptr;
    ASSERT_EQ (ACFGetClassFactory ("com.Brovantine.Nimbravox", &factory), AAX_SUCCESS);
    // The entry point must return the shared factory, as the live count read below belongs to that
    // object.
    ASSERT_EQ (factory, &AaxInstanceFactory::getInstance());
    EXPECT_EQ (ACFCanUnloadNow(), AAX_SUCCESS);

    // Two instances are needed to show that the library counts them; a mere flag would be cleared
    // when the first one goes.
    std::unique_ptr<AAX_IEffectInstance> first (factory->CreateInstance()), second (factory->CreateInstance());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);
    EXPECT_EQ (AaxInstanceFactory::getInstance().getNumLiveInstances(), 2);
    EXPECT_EQ (ACFCanUnloadNow(), AAX_RESULT_BUSY);

    first.reset();
    EXPECT_EQ (ACFCanUnloadNow(), AAX_RESULT_BUSY);
    // With the last instance deleted the count is back at zero and unloading is allowed again.
    second.reset();
    EXPECT_EQ (ACFCanUnloadNow(), AAX_SUCCESS);
}

TEST (AcfEntryPoints, UnknownEffectsComponentsAndNullArgumentsAreRefused)
{
    // Filled with a valid factory first, so that the null check below can tell a cleared result
    // from one left alone.
    AAX_IInstanceFactory* factory = &AaxInstanceFactory::getInstance();
    EXPECT_EQ (ACFGetClassFactory ("com.Brovantine.Other", &factory), AAX_ERROR_UNKNOWN_EFFECT);
    EXPECT_EQ (factory, nullptr);
    EXPECT_EQ (ACFGetClassFactory (nullptr, &factory), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (ACFGetClassFactory ("com.Brovantine.Nimbravox", nullptr), AAX_ERROR_NULL_OBJECT);

    // Any non-null address will do here; the refused call has to replace it with null.
    void* component = &factory;
    EXPECT_EQ (ACFRegisterComponent (0, &component), AAX_ERROR_NO_SUCH_COMPONENT);
    EXPECT_EQ (component, nullptr);
    EXPECT_EQ (ACFRegisterComponent (0, nullptr), AAX_ERROR_NULL_OBJECT);

    uint64_t version = 0;
    EXPECT_EQ (ACFGetSDKVersion (&version), AAX_SUCCESS);
    EXPECT_EQ (version, aaxLayerInterfaceVersion);
    EXPECT_EQ (ACFGetSDKVersion (nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (ACFRegisterPlugin (nullptr), AAX_ERROR_NULL_OBJECT);
}
