// Test support: brings the managed runtime up once per test binary (the
// collector must be set up before anything allocates) and registers the
// assembly of test classes, "ManagedRuntimeTests.dll".
#pragma once

#include <gtest/gtest.h>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"

struct TestNode : ManagedObject
{
    TestNode* next;
    ManagedObject* payload;
    int32_t value;
};

// Stands for the engine's wrapper class: the native pointer first.
struct TestEngineObject : ManagedObject
{
    void* cachedPtr;
    ManagedObject* reference;
};
struct TestEngineDerived : TestEngineObject
{
    ManagedArrayOf<TestEngineObject*>* children;
};

struct TestPair
{
    ManagedObject* first;
    int32_t number;
    ManagedString* second;
};

struct TestPairHolder : ManagedObject
{
    int16_t tag;
    TestPair pair;
};

enum class TestColor : int32_t
{
    Red,
    Green,
};

struct TestFinalizable : ManagedObject
{
    int32_t id;
};
// Declares no finalizer: it has its base's.
struct TestInheritedFinalizable : TestFinalizable {};
struct TestThrowingFinalizable : ManagedObject
{
    int32_t id;
};

struct TestStatics
{
    ManagedObject* instance;
    int32_t count;
    TestNode* node;
};
struct TestStaticsOwner : ManagedObject {};

struct TestConstructed : ManagedObject
{
    int32_t constructedValue;
};

struct TestPointerFreeValue
{
    int32_t a;
    double b;
};

QUARN_DECLARE_MANAGED_TYPE(TestNode);
QUARN_DECLARE_MANAGED_TYPE(TestEngineObject);
QUARN_DECLARE_MANAGED_TYPE(TestEngineDerived);
QUARN_DECLARE_MANAGED_TYPE(TestPair);
QUARN_DECLARE_MANAGED_TYPE(TestPairHolder);
QUARN_DECLARE_MANAGED_TYPE(TestColor);
QUARN_DECLARE_MANAGED_TYPE(TestFinalizable);
QUARN_DECLARE_MANAGED_TYPE(TestThrowingFinalizable);
QUARN_DECLARE_MANAGED_TYPE(TestInheritedFinalizable);
QUARN_DECLARE_MANAGED_TYPE(TestStaticsOwner);
QUARN_DECLARE_MANAGED_TYPE(TestConstructed);
QUARN_DECLARE_MANAGED_TYPE(TestPointerFreeValue);

// What the test finalizers saw; written on the finalizer thread.
struct TestFinalizerLog
{
    static void Reset();
    static int Count();
    static bool AllOnFinalizerThread();
    static bool SawId(int32_t id);
    // Finalizations of the ids first to last (each counted as often as it
    // ran): a test counts its own objects, whatever earlier tests left for
    // the collector to find later.
    static int CountBetween(int32_t first, int32_t last);
};

// Starts the runtime (once) and loads the test assembly; false on failure.
bool EnsureManagedRuntimeForTests();

class ManagedRuntimeFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(EnsureManagedRuntimeForTests()); }
};
