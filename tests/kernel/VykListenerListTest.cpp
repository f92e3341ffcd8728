/*
 * Checks how a list of event handlers delivers events, owns its handlers and loses them, and how a
 * listener's own list stays in step with it. Handlers append their names to a log, so an expected
 * text such as "ACE" tells both who was called and in which order, while a counter tells how many
 * were destroyed. Tests emit either through the fixture, which clears the log first, or straight
 * on the list, where the log runs on. Log and counter are held by reference, so they have to
 * outlive the handlers that write to them.
 */
#include "vyksdk/kernel/VykListenerList.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

namespace vyk_listener_list_test {

class PingEvent : public VykEventBase<PingEvent>
{
public:
    static const char* StaticEventName() { return "VykListenerListTestPing"; }
};

class PongEvent : public VykEventBase<PongEvent>
{
public:
    static const char* StaticEventName() { return "VykListenerListTestPong"; }
};

// Appends its name to a shared log when called, runs an optional action, and
// counts its destruction.
class RecordingHandler : public VykEventHandler
{
public:
    RecordingHandler(std::string name, int32_t typeId, std::string& log, int& destroyed)
        : mName(std::move(name)), mTypeId(typeId), mLog(log), mDestroyed(destroyed)
    {
    }
    ~RecordingHandler() override { ++mDestroyed; }

    // Delivery is matched on this id: a handler made with the id of PongEvent stays silent when a
    // PingEvent is emitted.
    int32_t GetHandlerEventType() const override { return mTypeId; }
    void FunctionCall(const VykEvent&) override
    {
        mLog += mName;
        if (mAction) {
            // The action may destroy this handler: nothing of it is touched afterwards.
            std::function<void()> action = mAction;
            // Running the local copy keeps the captures alive even when the action sets mAction to
            // null or deletes the handler, both of which happen in the delivery tests below.
            action();
        }
    }

    std::function<void()> mAction;

private:
    std::string mName;
    int32_t mTypeId;
    std::string& mLog;
    int& mDestroyed;
};

// A list holding handlers named A, B, C ... that all take PingEvent.
struct Emitter {
    VykListenerList* list = new VykListenerList();
    std::string log;
    int destroyed = 0;

    // The list goes in the destructor's body, before the members are destroyed, so handlers that
    // die with it can still count themselves in destroyed. A test that deletes the list itself has
    // to set the pointer to null first.
    ~Emitter() { delete list; }

    RecordingHandler* AddHandler(const char* name, int32_t typeId = PingEvent::GetStaticTypeId())
    {
        RecordingHandler* handler = new RecordingHandler(name, typeId, log, destroyed);
        list->Add(handler);
        return handler;
    }
    std::string EmitPing()
    {
        log.clear();
        // The list is null once a test has destroyed it, and the result is then the empty text.
        // After Emit only the fixture's log is read, so a handler may delete the list during the
        // call.
        if (list)
            list->Emit(PingEvent());
        return log;
    }
};

int gHookAllocations = 0;
int gHookFrees = 0;
void* CountingMalloc(size_t size)
{
    ++gHookAllocations;
    return std::malloc(size);
}
void CountingFree(void* block)
{
    // Freeing null releases no block, so it is left out to keep the count comparable with the
    // number of allocations.
    if (block)
        ++gHookFrees;
    std::free(block);
}

class RecordingListener : public VykListener
{
public:
    void OnPing(const PingEvent*) { ++mPings; }
    void OnPingUnbindSelf(const PingEvent*)
    {
        ++mPings;
        // Removes the handler through which this very call came, so mSelf has to hold what Bind
        // returned before the first ping is emitted.
        Unbind(mSelf);
    }

    int mPings = 0;
    VykEventHandler* mSelf = nullptr;
};

} // namespace vyk_listener_list_test

TEST(ListenerList, DeliversInOrderOfAdditionAndSkipsOtherTypes)
{
    using namespace vyk_listener_list_test;
    Emitter emitter;
    emitter.AddHandler("A");
    emitter.AddHandler("b", PongEvent::GetStaticTypeId());
    emitter.AddHandler("C");
    emitter.AddHandler("d", PongEvent::GetStaticTypeId());
    emitter.AddHandler("E");
    EXPECT_EQ(emitter.EmitPing(), "ACE");
    // The next emission bypasses EmitPing, so the "ACE" of the first one has to be cleared by
    // hand.
    emitter.log.clear();
    emitter.list->Emit(PongEvent());
    EXPECT_EQ(emitter.log, "bd");
    EXPECT_EQ(emitter.list->GetHandlerCount(), 5);
}

TEST(ListenerList, ListThatNeverHadAHandlerHasNoHeadAndEmitsNothing)
{
    using namespace vyk_listener_list_test;
    VykListenerList list;
    list.Emit(PingEvent());
    // Null is accepted even when there is no head to search from.
    list.Remove(nullptr);
    EXPECT_FALSE(list.HasHead());
    EXPECT_EQ(list.GetHandlerCount(), 0);
}

TEST(ListenerList, RemoveDestroysOnlyAHandlerOfThisList)
{
    using namespace vyk_listener_list_test;
    Emitter emitter;
    Emitter other;
    RecordingHandler* a = emitter.AddHandler("A");
    RecordingHandler* foreign = other.AddHandler("X");

    // The handler is linked in another list, so this call must neither destroy it nor unlink it
    // there.
    emitter.list->Remove(foreign);
    EXPECT_EQ(other.destroyed, 0);
    EXPECT_TRUE(other.list->Contains(foreign));
    EXPECT_EQ(emitter.EmitPing(), "A");

    emitter.list->Remove(a);
    EXPECT_EQ(emitter.destroyed, 1);
    EXPECT_EQ(emitter.EmitPing(), "");
    EXPECT_TRUE(emitter.list->HasHead()) << "removing the last handler keeps the head";
}

TEST(ListenerList, ClearAndDestructionDestroyEveryHandler)
{
    using namespace vyk_listener_list_test;
    Emitter emitter;
    emitter.AddHandler("A");
    emitter.AddHandler("B");
    emitter.list->Clear();
    EXPECT_EQ(emitter.destroyed, 2);
    // Unlike removing the last handler, Clear drops the head too. The list stays usable, as the
    // handlers added next show.
    EXPECT_FALSE(emitter.list->HasHead());
    EXPECT_EQ(emitter.EmitPing(), "");

    emitter.AddHandler("C");
    emitter.AddHandler("D");
    EXPECT_EQ(emitter.EmitPing(), "CD");
    delete emitter.list;
    // Keeps the fixture's destructor from deleting the list a second time. The count of 4 is the
    // two handlers cleared earlier plus C and D.
    emitter.list = nullptr;
    EXPECT_EQ(emitter.destroyed, 4);
}

TEST(ListenerList, HandlerDeletedDirectlyLeavesTheList)
{
    using namespace vyk_listener_list_test;
    Emitter emitter;
    emitter.AddHandler("A");
    RecordingHandler* b = emitter.AddHandler("B");
    // The handler has to unlink itself as it is destroyed, or the list would go on to call a dead
    // object.
    delete b;
    EXPECT_EQ(emitter.list->GetHandlerCount(), 1);
    EXPECT_EQ(emitter.EmitPing(), "A");
}

TEST(ListenerList, AddingAHandlerOfAnotherListMovesIt)
{
    using namespace vyk_listener_list_test;
    Emitter first;
    // Declared after first and so destroyed before it: handler A ends up in this list but still
    // counts its destruction in first.
    Emitter second;
    RecordingHandler* a = first.AddHandler("A");
    first.AddHandler("B");
    second.list->Add(a);
    second.list->Add(a); // a second Add of the same handler must not link it twice
    EXPECT_EQ(first.list->GetHandlerCount(), 1);
    EXPECT_EQ(second.list->GetHandlerCount(), 1);
    // A writes to the first emitter's log, wherever it is listed.
    second.list->Emit(PingEvent());
    // Read before first.EmitPing, which clears this log.
    EXPECT_EQ(first.log, "A");
    EXPECT_EQ(first.EmitPing(), "B");
}

// Handler B of A, B, C acts during the delivery; the expected logs are the
// delivery in which it acts and the next one.
TEST(ListenerList, HandlersMayChangeTheListDuringDelivery)
{
    using namespace vyk_listener_list_test;
    struct Case {
        const char* what;
        std::function<void(Emitter&, RecordingHandler* a, RecordingHandler* b, RecordingHandler* c)> action;
        const char* firstLog;
        const char* secondLog;
        // Handlers destroyed by the end of the second delivery, before the fixture takes down
        // those that are left.
        int destroyed;
    };
    const Case cases[] = {
        {"removes itself", [](Emitter& e, auto*, auto* b, auto*) { e.list->Remove(b); }, "ABC", "AC", 1},
        {"removes the next handler", [](Emitter& e, auto*, auto*, auto* c) { e.list->Remove(c); }, "AB", "AB", 1},
        {"removes the previous handler", [](Emitter& e, auto* a, auto*, auto*) { e.list->Remove(a); }, "ABC", "BC", 1},
        {"removes every handler", [](Emitter& e, auto* a, auto* b, auto* c) {
             e.list->Remove(c);
             e.list->Remove(a);
             e.list->Remove(b);
         }, "AB", "", 3},
        {"deletes the next handler directly", [](Emitter&, auto*, auto*, auto* c) { delete c; }, "AB", "AB", 1},
        {"clears the list", [](Emitter& e, auto*, auto*, auto*) { e.list->Clear(); }, "AB", "", 3},
        {"clears the list and adds a handler", [](Emitter& e, auto*, auto*, auto*) {
             e.list->Clear();
             // N joins a list that was emptied under a running delivery. That delivery ends
             // without calling it, and the 3 destroyed are A, B and C.
             e.AddHandler("N");
         }, "AB", "N", 3},
        {"destroys the list", [](Emitter& e, auto*, auto*, auto*) {
             delete e.list;
             // The second EmitPing then finds no list and returns the empty text.
             e.list = nullptr;
         }, "AB", "", 3},
        {"adds a handler", [](Emitter& e, auto*, auto*, auto*) {
             // A handler added during a delivery waits for the next one, hence "ABC" and then
             // "ABCD".
             e.AddHandler("D");
         }, "ABC", "ABCD", 0},
        {"moves the previous handler to the end", [](Emitter& e, auto* a, auto*, auto*) {
             // Adding a handler the list already holds moves it to the end. A has had its turn, so
             // its new place behind C does not get it called again in this delivery.
             e.list->Add(a);
         }, "ABC", "BCA", 0},
        {"emits again", [](Emitter& e, auto*, auto*, auto*) {
             // The outer delivery logs "AB", the nested one "ABC", and then the outer one goes on
             // with "C", which makes "ABABCC".
             e.list->Emit(PingEvent());
         }, "ABABCC", "ABC", 0},
    };
    for (const Case& c : cases) {
        Emitter emitter;
        RecordingHandler* a = emitter.AddHandler("A");
        RecordingHandler* b = emitter.AddHandler("B");
        RecordingHandler* third = emitter.AddHandler("C");
        // B acts once, in the first delivery.
        b->mAction = [&emitter, &c, a, b, third] {
            // This has to come before the action, which may destroy B. It also ends the nesting in
            // the "emits again" case, where B would otherwise emit anew each time it is called.
            b->mAction = nullptr;
            c.action(emitter, a, b, third);
        };
        EXPECT_EQ(emitter.EmitPing(), c.firstLog) << c.what;
        EXPECT_EQ(emitter.EmitPing(), c.secondLog) << c.what;
        EXPECT_EQ(emitter.destroyed, c.destroyed) << c.what;
    }
}

TEST(ListenerList, HandlerThatThrowsLeavesTheListUsable)
{
    using namespace vyk_listener_list_test;
    Emitter emitter;
    emitter.AddHandler("A");
    RecordingHandler* b = emitter.AddHandler("B");
    emitter.AddHandler("C");
    b->mAction = [] { throw std::runtime_error("handler failed"); };
    // The exception passes out through Emit after A and B have logged and before C is reached. The
    // next EmitPing clears that partial log, so a full "ABC" shows that no state of the broken
    // delivery remains.
    EXPECT_THROW(emitter.EmitPing(), std::runtime_error);
    b->mAction = nullptr;
    EXPECT_EQ(emitter.EmitPing(), "ABC");
    EXPECT_EQ(emitter.list->GetHandlerCount(), 3);
}

TEST(ListenerList, HandlerMemoryGoesThroughTheAllocationHooks)
{
    using namespace vyk_listener_list_test;
    // Asked first: a first request for an id allocates in the type registry.
    const int32_t typeId = PingEvent::GetStaticTypeId();
    const VykMallocHandler oldMalloc = VykGetMallocHandler();
    const VykFreeHandler oldFree = VykGetFreeHandler();
    gHookAllocations = 0;
    gHookFrees = 0;
    VykSetMallocHandler(CountingMalloc);
    // The inner block destroys the list while the counting hooks are still set, so both frees are
    // seen. The log and the counter are declared before the list and therefore outlive its
    // handler.
    VykSetFreeHandler(CountingFree);
    {
        std::string log;
        int destroyed = 0;
        VykListenerList list;
        list.Add(new RecordingHandler("A", typeId, log, destroyed));
        EXPECT_EQ(gHookAllocations, 2) << "the handler and the list head";
    }
    VykSetMallocHandler(oldMalloc);
    VykSetFreeHandler(oldFree);
    EXPECT_EQ(gHookFrees, 2);
}

TEST(ListenerHandlerList, TearDownOfAnEmptyListNullsTheHeadAndDestroysNothing)
{
    using namespace vyk_listener_list_test;
    VykListenerHandlerList handlers;
    EXPECT_FALSE(handlers.IsTornDown());
    EXPECT_EQ(handlers.GetHandlerCount(), 0);
    handlers.TearDown();
    EXPECT_TRUE(handlers.IsTornDown());
    // A second tear-down is harmless and leaves the list torn down.
    handlers.TearDown();
    EXPECT_TRUE(handlers.IsTornDown());
}

TEST(ListenerHandlerList, HandlerLeavesBothListsWhicheverRemovesIt)
{
    using namespace vyk_listener_list_test;
    Emitter emitter;
    VykListenerHandlerList handlers;
    RecordingHandler* a = new RecordingHandler("A", PingEvent::GetStaticTypeId(), emitter.log, emitter.destroyed);
    RecordingHandler* b = new RecordingHandler("B", PingEvent::GetStaticTypeId(), emitter.log, emitter.destroyed);
    // Bind links one handler into two lists, the emitter's and this one. Removal from either side
    // destroys it and has to unlink it from the other as well.
    handlers.Bind(*emitter.list, a);
    handlers.Bind(*emitter.list, b);
    EXPECT_EQ(emitter.EmitPing(), "AB");

    emitter.list->Remove(a);
    EXPECT_FALSE(handlers.Contains(a));
    EXPECT_EQ(handlers.GetHandlerCount(), 1);

    handlers.Unbind(b);
    EXPECT_EQ(emitter.list->GetHandlerCount(), 0);
    EXPECT_EQ(emitter.destroyed, 2);
}

TEST(ListenerHandlerList, UnbindOfAHandlerNotInTheListChangesNothing)
{
    using namespace vyk_listener_list_test;
    Emitter emitter;
    RecordingHandler* a = emitter.AddHandler("A");
    VykListenerHandlerList handlers;
    // The emitter's list holds this handler but handlers does not, so Unbind must leave it alive
    // and still listed there.
    handlers.Unbind(a);
    handlers.Unbind(nullptr);
    EXPECT_EQ(emitter.destroyed, 0);
    EXPECT_EQ(emitter.EmitPing(), "A");
}

TEST(Listener, DestroyedListenerLeavesNoHandlerWithTheEmitter)
{
    using namespace vyk_listener_list_test;
    VykListenerList emitter;
    RecordingListener* listener = new RecordingListener();
    listener->Bind(emitter, &RecordingListener::OnPing);
    // Binding the same method twice makes two handlers, so a single ping counts 2, while the
    // PongEvent adds nothing.
    listener->Bind(emitter, &RecordingListener::OnPing);
    emitter.Emit(PingEvent());
    emitter.Emit(PongEvent());
    EXPECT_EQ(listener->mPings, 2);
    delete listener;
    EXPECT_EQ(emitter.GetHandlerCount(), 0);
    // A handler left behind would call into the deleted listener here.
    emitter.Emit(PingEvent());
}

TEST(Listener, MayUnbindItsOwnHandlerWhileItRuns)
{
    using namespace vyk_listener_list_test;
    VykListenerList emitter;
    RecordingListener listener;
    listener.mSelf = listener.Bind(emitter, &RecordingListener::OnPingUnbindSelf);
    listener.Bind(emitter, &RecordingListener::OnPing);
    emitter.Emit(PingEvent());
    // The first ping reaches both handlers although the first unbinds itself on the way. The
    // second ping reaches only OnPing, which gives 3.
    EXPECT_EQ(listener.mPings, 2);
    emitter.Emit(PingEvent());
    EXPECT_EQ(listener.mPings, 3);
    EXPECT_EQ(listener.GetHandlers().GetHandlerCount(), 1);
}

TEST(Listener, FunctionHandlerReceivesTheTypedEvent)
{
    using namespace vyk_listener_list_test;
    VykListenerList emitter;
    VykDocument* seen = nullptr;
    emitter.Add(new VykFuncEventHandler<VykEventPostImport>(
        [](const VykEventPostImport* event, void* user) { *static_cast<VykDocument**>(user) = event->mDocument; },
        &seen));
    // An arbitrary address standing in for a document; the test only compares it.
    VykDocument* document = reinterpret_cast<VykDocument*>(static_cast<uintptr_t>(0x2000));
    emitter.Emit(VykEventPreImport(document));
    // The handler takes the post-import event, so the pre-import one must not reach it even though
    // it carries the same document.
    EXPECT_EQ(seen, nullptr);
    emitter.Emit(VykEventPostImport(document));
    EXPECT_EQ(seen, document);
}
