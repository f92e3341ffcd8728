#include "vyksdk/kernel/VykEvent.h"

#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace vyk_event_test {

// An event class that exists only for these tests, so that no other test has
// asked for its id yet.
class ProbeEvent : public VykEventBase<ProbeEvent>
{
public:
    static const char* StaticEventName() { return "VykEventTestProbe"; }
};

// An event class whose id a handler keeps across managers.
class KeptEvent : public VykEventBase<KeptEvent>
{
public:
    static const char* StaticEventName() { return "VykEventTestKept"; }
};

} // namespace vyk_event_test

TEST(EventTypeRegistry, HandsOutIdsFromTwoInOrderOfFirstRequest)
{
    VykEventTypeRegistry::Release();
    struct Case {
        const char* name;
        int32_t expected;
    };
    const Case cases[] = {
        {"Alpha", 2},
        {"Beta", 3},
        {"Alpha", 2}, // known names keep their id and do not raise the counter
        {"alpha", 4}, // names compare byte-wise
        {"", 5},
        {"Beta", 3},
        {"Gamma", 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VykEventTypeRegistry::GetTypeId(c.name), c.expected) << c.name;
    EXPECT_EQ(VykEventTypeRegistry::GetTypeId(nullptr), 5) << "null counts as the empty name";
    VykEventTypeRegistry::Release();
}

TEST(EventTypeRegistry, ReleaseRestartsIdsAndEventClassesAskAgain)
{
    using vyk_event_test::ProbeEvent;
    VykEventTypeRegistry::Release();
    VykEventTypeRegistry::GetTypeId("Filler");
    const int32_t before = ProbeEvent::GetStaticTypeId();
    EXPECT_EQ(before, 3);

    VykEventTypeRegistry::Release();
    EXPECT_EQ(VykEventTypeRegistry::GetTypeId("Other"), 2);
    // The class's kept id 3 is stale; it must not collide with the new ids.
    const int32_t after = ProbeEvent().GetTypeId();
    EXPECT_EQ(after, 3);
    EXPECT_EQ(VykEventTypeRegistry::GetTypeId("VykEventTestProbe"), after);
    EXPECT_NE(after, VykEventTypeRegistry::GetTypeId("Other"));
    VykEventTypeRegistry::Release();
}

// A handler registered for an event keeps that event's id: the ids outlive
// the last manager, so no name asked for later gets it and the handler never
// receives another event.
TEST(EventTypeRegistry, IdsOutliveTheLastManager)
{
    using vyk_event_test::KeptEvent;
    ASSERT_EQ(VykManager::GetManagerCount(), 0);
    VykManager* manager = VykManager::Create(VykKernelRoles());
    VykEventTypeRegistry::GetTypeId("VykEventTestFiller"); // so the kept id is not the first one
    const int32_t held = KeptEvent::GetStaticTypeId();
    manager->Destroy();

    manager = VykManager::Create(VykKernelRoles());
    // As many new names as would reach the kept id again, were the ids to restart.
    for (int32_t i = 0; i <= held; ++i) {
        const std::string name = "VykEventTestLater" + std::to_string(i);
        EXPECT_NE(VykEventTypeRegistry::GetTypeId(name.c_str()), held) << name;
    }
    EXPECT_EQ(KeptEvent().GetTypeId(), held);
    EXPECT_EQ(VykEventTypeRegistry::GetTypeId("VykEventTestKept"), held);
    manager->Destroy();
}

TEST(EventClasses, CarryTheirNameAndTheRegistryIdOfThatName)
{
    VykEventPreImport preImport;
    VykEventPostImport postImport;
    VykEventPreExport preExport;
    VykEventPostExport postExport;
    VykEventReferencedDocument referenced;
    VykObjectPropertyChanged changed;
    struct Case {
        const VykEvent* event;
        const char* name;
    };
    const Case cases[] = {
        {&preImport, "VykEventPreImport"},
        {&postImport, "VykEventPostImport"},
        {&preExport, "VykEventPreExport"},
        {&postExport, "VykEventPostExport"},
        {&referenced, "VykEventReferencedDocument"},
        {&changed, "VykObjectPropertyChanged"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.event->GetEventName(), c.name);
        const int32_t id = c.event->GetTypeId();
        EXPECT_GE(id, 2) << c.name;
        EXPECT_EQ(id, VykEventTypeRegistry::GetTypeId(c.name)) << c.name;
        EXPECT_EQ(c.event->GetTypeId(), id) << c.name << " keeps its id";
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        for (size_t j = i + 1; j < std::size(cases); ++j)
            EXPECT_NE(cases[i].event->GetTypeId(), cases[j].event->GetTypeId()) << cases[i].name << " " << cases[j].name;
    }
}

TEST(EventClasses, DocumentEventsCarryTheDocumentTheyAreGiven)
{
    VykDocument* document = reinterpret_cast<VykDocument*>(static_cast<uintptr_t>(0x1000));
    EXPECT_EQ(VykEventPreImport(document).mDocument, document);
    EXPECT_EQ(VykEventPostExport().mDocument, nullptr);
    VykEventReferencedDocument referenced;
    EXPECT_TRUE(referenced.mDocumentName.IsEmpty());
    EXPECT_TRUE(referenced.mFilePathUrl.IsEmpty());
}
