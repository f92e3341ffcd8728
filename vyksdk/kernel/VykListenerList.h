// Event handlers and the two lists a handler sits in: the emitter's
// VykListenerList, through which events reach it, and the VykListenerHandlerList
// of the listener that bound it. Both lists own their handlers.
#pragma once

#include "vyksdk/kernel/VykEvent.h"

#include <cstddef>
#include <cstdint>

class VykEventHandler;

// A link of a circular, doubly linked list. A handler's node has the handler as
// owner; list heads and the place markers of running emissions have none.
struct VykListNode
{
    VykListNode* next = nullptr;
    VykListNode* prev = nullptr;
    VykEventHandler* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    // Links this node just before at.
    void LinkBefore(VykListNode* at);
    // Links this node just after at.
    void LinkAfter(VykListNode* at);
    // Joins the neighbours and clears the links; nothing when not linked.
    void Unlink();
    // A list head with no element: both links point at the node itself.
    void MakeEmptyHead()
    {
        next = this;
        prev = this;
    }
};

// A heap object that handles the events of one type id. Create handlers with
// new (memory comes through the allocation hooks) and hand them to a list,
// which then owns them. Destroying a handler unlinks it from both of its lists,
// so it may be destroyed at any time, even while an event is being delivered.
class VykEventHandler
{
public:
    VykEventHandler();
    VykEventHandler(const VykEventHandler&) = delete;
    VykEventHandler& operator=(const VykEventHandler&) = delete;

    // The type id of the events this handler takes.
    virtual int32_t GetHandlerEventType() const = 0;
    virtual void FunctionCall(const VykEvent& event) = 0;
    virtual ~VykEventHandler();

    static void* operator new(size_t size);
    static void operator delete(void* block);

    bool IsInEmitterList() const { return mEmitterNode.IsLinked(); }
    bool IsInListenerList() const { return mListenerNode.IsLinked(); }

private:
    friend class VykListenerList;
    friend class VykListenerHandlerList;

    VykListNode mEmitterNode;
    VykListNode mListenerNode;
};

// Calls a free function with the event and a user pointer.
template <typename TEvent>
class VykFuncEventHandler : public VykEventHandler
{
public:
    using Callback = void (*)(const TEvent* event, void* userData);

    VykFuncEventHandler(Callback callback, void* userData) : mCallback(callback), mUserData(userData) {}

    int32_t GetHandlerEventType() const override { return TEvent::GetStaticTypeId(); }
    void FunctionCall(const VykEvent& event) override
    {
        if (mCallback)
            mCallback(static_cast<const TEvent*>(&event), mUserData);
    }

private:
    Callback mCallback;
    void* mUserData;
};

// Calls a member function of a listener with the event.
template <typename TEvent, typename TListener>
class VykMemberFuncEventHandler : public VykEventHandler
{
public:
    using Callback = void (TListener::*)(const TEvent* event);

    VykMemberFuncEventHandler(TListener* listener, Callback callback) : mListener(listener), mCallback(callback) {}

    int32_t GetHandlerEventType() const override { return TEvent::GetStaticTypeId(); }
    void FunctionCall(const VykEvent& event) override
    {
        if (mListener && mCallback)
            (mListener->*mCallback)(static_cast<const TEvent*>(&event));
    }

private:
    TListener* mListener;
    Callback mCallback;
};

// The emitter's list: handlers in the order they were added. The head is
// allocated with the first Add; a list that never had a handler holds nothing.
class VykListenerList
{
public:
    VykListenerList() = default;
    ~VykListenerList() { Clear(); }
    VykListenerList(const VykListenerList&) = delete;
    VykListenerList& operator=(const VykListenerList&) = delete;

    // Destroys every handler and releases the head: the list is as new.
    void Clear();
    // Appends the handler and takes ownership of it. A handler already in an
    // emitter list (this one included) is moved to the end of this one; null is
    // ignored.
    void Add(VykEventHandler* handler);
    // Destroys the handler when it is in this list; nothing otherwise.
    void Remove(VykEventHandler* handler);
    bool Contains(const VykEventHandler* handler) const;
    int GetHandlerCount() const;
    bool HasHead() const { return mHead != nullptr; }

    // Calls, in list order, every handler whose type id equals the event's.
    // Handlers may add, remove or destroy handlers, clear the list or destroy
    // its owner while the event is delivered: a handler removed before its turn
    // is not called, and handlers added during the delivery wait for the next
    // event. Nothing when the list has no head.
    void Emit(const VykEvent& event);

private:
    struct Head;
    Head* mHead = nullptr;
};

// The listener's own list of the handlers it bound. Self-linked (empty) from
// construction; torn down (both head links null) with the listener.
class VykListenerHandlerList
{
public:
    VykListenerHandlerList() { mHead.MakeEmptyHead(); }
    ~VykListenerHandlerList() { TearDown(); }
    VykListenerHandlerList(const VykListenerHandlerList&) = delete;
    VykListenerHandlerList& operator=(const VykListenerHandlerList&) = delete;

    // Appends the handler (moving it from another listener list when it is in
    // one) and takes ownership of it; null is ignored.
    void Add(VykEventHandler* handler);
    // Adds the handler here and to the emitter's list.
    void Bind(VykListenerList& emitter, VykEventHandler* handler);
    // Destroys the handler when it is in this list; nothing otherwise.
    void Unbind(VykEventHandler* handler);
    // Destroys every handler, then sets both head links to null.
    void TearDown();

    bool Contains(const VykEventHandler* handler) const;
    int GetHandlerCount() const;
    bool IsTornDown() const { return !mHead.next && !mHead.prev; }

private:
    VykListNode mHead;
};

// Base of a class that listens to emitters: it keeps the handlers it binds and
// destroys them, so that no emitter keeps a handler whose listener is gone.
class VykListener
{
public:
    VykListener() = default;
    virtual ~VykListener() = default;
    VykListener(const VykListener&) = delete;
    VykListener& operator=(const VykListener&) = delete;

    // Binds a member function of this listener (TListener derives from
    // VykListener) to the events of type TEvent sent to emitter; returns the handler.
    template <typename TEvent, typename TListener>
    VykEventHandler* Bind(VykListenerList& emitter, void (TListener::*callback)(const TEvent*))
    {
        VykEventHandler* handler =
            new VykMemberFuncEventHandler<TEvent, TListener>(static_cast<TListener*>(this), callback);
        mHandlers.Bind(emitter, handler);
        return handler;
    }
    void Unbind(VykEventHandler* handler) { mHandlers.Unbind(handler); }
    VykListenerHandlerList& GetHandlers() { return mHandlers; }

private:
    VykListenerHandlerList mHandlers;
};
