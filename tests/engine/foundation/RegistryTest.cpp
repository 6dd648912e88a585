/*
 * Checks a registry that maps class names to factories and to their place in a C++ class
 * hierarchy. The registration macros at namespace scope fill two registries, one per base class,
 * and the tests then create objects by name, ask for names and test derivation without any setup
 * call. The registries are shared by the whole test program, so a name added by one test stays for
 * the others unless it is unregistered.
 */
#include "engine/foundation/Registry.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace RegistryTestClasses {

// A small hierarchy standing in for the skill classes: an abstract family base, two levels of
// concrete classes, and an unrelated class.
class TestSkillBase {
public:
    using RegistryFactorySignature = std::shared_ptr<TestSkillBase>(const std::string& id, int power);
    // The parameters match RegistryFactorySignature, so the arguments given to Create after the
    // name can be passed on to this constructor.
    TestSkillBase(std::string id, int power) : mID(std::move(id)), mPower(power) {}
    virtual ~TestSkillBase() = default;
    std::string mID;
    int mPower;
};

class TestPresentSkill : public TestSkillBase {
public:
    using TestSkillBase::TestSkillBase;
    // Pure virtual, so the class cannot be instantiated. It is registered as abstract to let
    // derivation questions name it.
    virtual int Kind() const = 0;
};

class TestBehead : public TestPresentSkill {
public:
    using TestPresentSkill::TestPresentSkill;
    int Kind() const override { return 1; }
};

class TestStrongBehead : public TestBehead {
public:
    using TestBehead::TestBehead;
    int Kind() const override { return 2; }
};

class TestHoldSkill : public TestSkillBase {
public:
    using TestSkillBase::TestSkillBase;
};

// Made from nothing into a unique_ptr: the registry's default signature.
class TestPhase {
public:
    // Objects are owned and deleted through a pointer to this base, which needs a virtual
    // destructor.
    virtual ~TestPhase() = default;
};
class TestDrawPhase : public TestPhase {};

using TestSkillRegistry = GameplayEngine::Registry<TestSkillBase>;
using TestPhaseRegistry = GameplayEngine::Registry<TestPhase>;

// The four forms cover an abstract class, a name taken from the C++ type, a name given by hand and
// a factory given by hand.
PALACE_REGISTER_ABSTRACT(TestSkillRegistry, TestPresentSkill)
PALACE_REGISTER_CLASS(TestSkillRegistry, TestBehead)
PALACE_REGISTER_CLASS(TestSkillRegistry, TestStrongBehead)
PALACE_REGISTER_CLASS_AS(TestSkillRegistry, TestHoldSkill, "GameplayEngine.Cards.TestHold")
PALACE_REGISTER_CLASS_WITH(TestPhaseRegistry, TestDrawPhase, [] { return std::make_unique<TestDrawPhase>(); })

} // namespace RegistryTestClasses

namespace {

using namespace GameplayEngine;
using namespace RegistryTestClasses;

const std::string BEHEAD = "RegistryTestClasses.TestBehead";
const std::string STRONG = "RegistryTestClasses.TestStrongBehead";
const std::string PRESENT = "RegistryTestClasses.TestPresentSkill";
// Unlike the names above, this one does not follow the class's own namespace; it is the text
// handed to PALACE_REGISTER_CLASS_AS.
const std::string HOLD = "GameplayEngine.Cards.TestHold";

TEST(RegistryTest, NamesComeFromTheCppType) {
    EXPECT_EQ(RegistryFullName(typeid(TestBehead)), BEHEAD);
    EXPECT_EQ(ShortClassName(typeid(TestBehead)), "TestBehead");
    EXPECT_EQ(QualifiedClassName(typeid(TestBehead)), "RegistryTestClasses::TestBehead");
    // Template arguments are not part of a class's name.
    EXPECT_EQ(ShortClassName(typeid(std::vector<TestBehead*>)), "vector");
    // Binding the temporary to a const reference keeps it alive to the end of the test. The name
    // must come from the object's real type, not from the type of the reference.
    const TestSkillBase& asBase = TestStrongBehead("id", 1);
    EXPECT_EQ(ClassNameOf(asBase), "TestStrongBehead");
}

TEST(RegistryTest, CreatesTheRegisteredClassWithTheGivenArguments) {
    std::shared_ptr<TestSkillBase> skill = TestSkillRegistry::Create(STRONG, "Skill_7", 3);
    ASSERT_NE(skill, nullptr);
    EXPECT_NE(dynamic_cast<TestStrongBehead*>(skill.get()), nullptr);
    EXPECT_EQ(skill->mID, "Skill_7");
    EXPECT_EQ(skill->mPower, 3);
    // The pointer's static type is the base, so getting the derived name back shows that NameOf
    // looks at the dynamic type.
    EXPECT_EQ(TestSkillRegistry::NameOf(*skill), STRONG);

    EXPECT_NE(TestSkillRegistry::Create(HOLD, "Hold_1", 0), nullptr);
    EXPECT_NE(
        dynamic_cast<TestDrawPhase*>(TestPhaseRegistry::Create("RegistryTestClasses.TestDrawPhase").get()),
        nullptr);
}

TEST(RegistryTest, UnknownAndAbstractNamesCreateNothing) {
    EXPECT_EQ(TestSkillRegistry::Create("RegistryTestClasses.TestNothing", "x", 0), nullptr);
    // An abstract class is known to the registry but has nothing to build it with. Create gives
    // null just as for an unknown name, and only Contains and IsCreatable tell the two apart.
    EXPECT_EQ(TestSkillRegistry::Create(PRESENT, "x", 0), nullptr);
    EXPECT_TRUE(TestSkillRegistry::Contains(PRESENT));
    EXPECT_FALSE(TestSkillRegistry::IsCreatable(PRESENT));
    // A name only resolves in the registry of its own base.
    EXPECT_EQ(TestPhaseRegistry::Create(BEHEAD), nullptr);
}

TEST(RegistryTest, SecondRegistrationOfANameKeepsTheFirst) {
    // Offers a different class under a name already taken. The call reports false, and Create must
    // still build the first class.
    EXPECT_FALSE(TestSkillRegistry::Register<TestHoldSkill>(
        BEHEAD, TestSkillRegistry::DefaultFactory<TestHoldSkill>()));
    EXPECT_NE(dynamic_cast<TestBehead*>(TestSkillRegistry::Create(BEHEAD, "x", 0).get()), nullptr);
}

struct DerivationCase {
    std::string mDerived;
    std::string mBase;
    bool mExpected;
};

// A class counts as derived from itself, the relation holds across several levels and does not
// work backwards, and an unknown name on either side gives false.
TEST(RegistryTest, DerivesFromFollowsTheClassHierarchy) {
    const std::vector<DerivationCase> cases = {
        {STRONG, BEHEAD, true},
        {STRONG, PRESENT, true},
        {BEHEAD, PRESENT, true},
        {BEHEAD, BEHEAD, true},
        {BEHEAD, STRONG, false},
        {PRESENT, BEHEAD, false},
        {HOLD, PRESENT, false},
        {STRONG, HOLD, false},
        {"RegistryTestClasses.TestNothing", BEHEAD, false},
        {BEHEAD, "RegistryTestClasses.TestNothing", false},
    };
    // Twice: the second round answers from the cache and must agree.
    for (int round = 0; round < 2; ++round) {
        for (const DerivationCase& c : cases) {
            EXPECT_EQ(TestSkillRegistry::DerivesFrom(c.mDerived, c.mBase), c.mExpected)
                << c.mDerived << " from " << c.mBase << " (round " << round << ")";
        }
    }
    // IsA names the base as a C++ type instead of a string. TestSkillBase is not registered under
    // a name here and still works as the target.
    EXPECT_TRUE(TestSkillRegistry::IsA<TestSkillBase>(HOLD));
    EXPECT_TRUE(TestSkillRegistry::IsA<TestPresentSkill>(STRONG));
    EXPECT_FALSE(TestSkillRegistry::IsA<TestPresentSkill>(HOLD));
}

TEST(RegistryTest, UnregisterForgetsTheName) {
    class TestLocalSkill : public TestSkillBase {
    public:
        using TestSkillBase::TestSkillBase;
    };
    const std::string name = "RegistryTest.Local";
    ASSERT_TRUE(TestSkillRegistry::Register<TestLocalSkill>(
        name, TestSkillRegistry::DefaultFactory<TestLocalSkill>()));
    // Asked before the removal on purpose. The answer may now be cached, so the same question
    // after Unregister also shows that an old yes does not survive.
    EXPECT_TRUE(TestSkillRegistry::DerivesFrom(name, name));
    EXPECT_TRUE(TestSkillRegistry::Unregister(name));
    EXPECT_FALSE(TestSkillRegistry::Contains(name));
    EXPECT_FALSE(TestSkillRegistry::DerivesFrom(name, name));
    // With its only name gone, the type maps back to an empty string.
    EXPECT_EQ(TestSkillRegistry::NameOf<TestLocalSkill>(), "");
}

TEST(RegistryConcurrency, LookupsAndDerivationTestsRunOnManyThreads) {
    std::vector<std::thread> threads;
    // One slot per thread, and the vector is never resized while they run, so the counters need no
    // lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                // Covers a derivation that must hold, one that must not, and a creation, all while
                // other threads may be registering names.
                if (!TestSkillRegistry::DerivesFrom(STRONG, PRESENT) ||
                    TestSkillRegistry::DerivesFrom(HOLD, BEHEAD) ||
                    TestSkillRegistry::Create(BEHEAD, "x", i) == nullptr) {
                    ++failures[t];
                }
                // Runs at i = 0, 50, 100 and 150. Only the first can add the thread's name and
                // later rounds meet it as a duplicate, so lookups overlap with both outcomes. The
                // result is ignored for that reason.
                if (i % 50 == 0) {
                    TestSkillRegistry::Register<TestHoldSkill>(
                        "RegistryTest.Thread" + std::to_string(t),
                        TestSkillRegistry::DefaultFactory<TestHoldSkill>());
                }
            }
        });
    }
    // The counters may be read only after every thread has been joined.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
