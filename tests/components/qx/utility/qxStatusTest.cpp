/*
 * Tests of the status value, a code with an optional message, and of the initializer registry that
 * reports through it. Recorder objects write their start and end into gEvents, so a test can
 * compare the whole sequence of a run with the expected one. The registry and gEvents outlive a
 * single test, so the fixture clears both before each of its tests. Initializers and their
 * dependencies must be registered before initializeAll, which may run once between resets.
 */
#include "components/qx/base/utility/qxStatus.h"
#include "components/qx/base/utility/qxutilinitializer.h"

#include "tests/components/qx/qxTestPrint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(qxStatus, TakesItsTextFromTheTable)
{
    const qxStatus open = qxStatus::fromCode(9);
    EXPECT_EQ(open.code(), 9);
    EXPECT_STREQ(open.message(), "File is open");
    const qxStatus success = qxStatus::fromCode(0);
    EXPECT_EQ(success.code(), 0);
    EXPECT_EQ(success.messageString(), nullptr); // the empty text is no message
    EXPECT_STREQ(success.message(), "");
    // The table is indexed by the code itself, and fromCode takes its text from there.
    EXPECT_STREQ(qxStatusTexts[19], "Cannot become the parent of a root directory");
    EXPECT_STREQ(qxStatus::fromCode(12).message(), "The path is too long");
}

TEST(qxStatus, ComparesCodesAndMessages)
{
    qxStatus bare;
    bare.setCode(4);
    qxStatus empty(4, qxString());
    EXPECT_NE(bare, empty); // absent and empty-but-present messages differ
    const qxStatus formatted(4, "read %d of %s", 3, "x.bin");
    EXPECT_STREQ(formatted.message(), "read 3 of x.bin");
    const qxStatus copy(formatted);
    EXPECT_EQ(copy, formatted);
    EXPECT_NE(copy.messageString(), formatted.messageString()); // deep copy
    qxStatus assigned;
    assigned = formatted;
    EXPECT_EQ(assigned, formatted);
    // A wide format reads the wide argument with %S. The result must equal the status built from
    // narrow text.
    const qxStatus wide(4, u"read %d of %S", 3, u"x.bin");
    EXPECT_EQ(wide, formatted);
    // After the swap assigned holds the message that is present but empty, so messageString gives
    // an object of length 0 and not null.
    assigned.swap(empty);
    EXPECT_EQ(empty, formatted);
    EXPECT_EQ(assigned.messageString()->GetLength(), 0u);
}

// Records the order in which initializers run and finalise.
std::vector<std::string> gEvents;

// Stands in for a real initializer. A nonzero code makes it fail with "<name> failed", while 0
// makes it succeed.
class Recorder : public Initializer
{
public:
    Recorder(const char* name, int32_t code = 0) : mName(name), mCode(code) {}
    void initialize(qxStatus& status) override
    {
        // Logged before the status is set, so an initializer that fails still appears in the
        // events.
        gEvents.push_back(std::string("init ") + mName);
        status = mCode ? qxStatus(mCode, "%s failed", mName) : qxStatus();
    }
    void finalize() override { gEvents.push_back(std::string("fini ") + mName); }

private:
    const char* mName;
    int32_t mCode;
};

class InitializerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the reset an initializeAll from an earlier test would make the next one report a
        // second call.
        Initializer::reset();
        gEvents.clear();
    }
    void TearDown() override { Initializer::reset(); }
};

TEST_F(InitializerTest, RunsOnceAndReportsASecondCall)
{
    // Starts with an old error to show that a successful run overwrites the status, even with
    // nothing registered.
    qxStatus status(7, "stale");
    Initializer::initializeAll(status);
    EXPECT_EQ(status, qxStatus());
    Initializer::initializeAll(status);
    EXPECT_EQ(status.code(), 1);
    EXPECT_STREQ(status.message(), "Initializer::initializeAll() already called");
}

TEST_F(InitializerTest, RunsPrerequisitesFirstAndFinalisesInReverse)
{
    Recorder a("A"), b("B"), c("C");
    Initializer::registerInitializer(&a);
    Initializer::registerInitializer(&b);
    Initializer::registerInitializer(&c);
    // The first argument needs the second, so B runs before A. Registration was in the order A, B,
    // C, so the opposite run order can come only from the dependencies.
    Initializer::addDependency(&a, &b);
    Initializer::addDependency(&b, &c);
    qxStatus status;
    Initializer::finalizeAll(); // nothing before initializeAll
    Initializer::initializeAll(status);
    EXPECT_EQ(status.code(), 0);
    // Higher ranks run first, giving C, B, A. Finalising goes the other way, so each one ends
    // while its prerequisites are still up.
    EXPECT_EQ(a.rank, 1);
    EXPECT_EQ(b.rank, 2);
    EXPECT_EQ(c.rank, 3);
    Initializer::finalizeAll();
    const std::vector<std::string> expected = {"init C", "init B", "init A", "fini A", "fini B", "fini C"};
    EXPECT_EQ(gEvents, expected);
}

TEST_F(InitializerTest, RanksEveryPathAndStopsAtTheFirstFailure)
{
    // A needs B and C; B needs C: C is reached three ways.
    Recorder a("A"), b("B", 5), c("C");
    Initializer::registerInitializer(&a);
    Initializer::registerInitializer(&b);
    Initializer::registerInitializer(&c);
    Initializer::addDependency(&a, &b);
    Initializer::addDependency(&a, &c);
    Initializer::addDependency(&b, &c);
    qxStatus status;
    Initializer::initializeAll(status);
    // The ranks match the number of paths from any registered initializer, itself included. C has
    // A-B-C, A-C, B-C and C alone, which makes 4. B has A-B and B alone, which makes 2.
    EXPECT_EQ(c.rank, 4);
    EXPECT_EQ(b.rank, 2);
    // B's failure ends the run and is handed back unchanged. A, which needs B, is never started.
    EXPECT_EQ(status, qxStatus(5, "B failed"));
    const std::vector<std::string> expected = {"init C", "init B"};
    EXPECT_EQ(gEvents, expected);
}

TEST_F(InitializerTest, RefusesADependencyCycle)
{
    Recorder a("A"), b("B");
    Initializer::registerInitializer(&a);
    Initializer::registerInitializer(&b);
    Initializer::addDependency(&a, &b);
    // Closes the circle, so neither can go first. The empty event list below shows that the cycle
    // is found before anything is initialized.
    Initializer::addDependency(&b, &a);
    qxStatus status;
    Initializer::initializeAll(status);
    EXPECT_EQ(status.code(), -1);
    EXPECT_STREQ(status.message(), "Initializer::initializeAll() found a dependency cycle");
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(InitializerTest, TheRegistryInitializerSucceeds)
{
    qxTransportRegistryInitializer registry;
    // The old error must be replaced by success, as the initializer is called directly and not
    // through initializeAll.
    qxStatus status(3, "x");
    registry.initialize(status);
    EXPECT_EQ(status, qxStatus());
}

} // namespace
