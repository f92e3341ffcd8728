#include "vyksdk/kernel/VykListenerList.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <new>

void VykListNode::LinkBefore(VykListNode* at)
{
    next = at;
    prev = at->prev;
    at->prev->next = this;
    at->prev = this;
}

void VykListNode::LinkAfter(VykListNode* at)
{
    prev = at;
    next = at->next;
    at->next->prev = this;
    at->next = this;
}

void VykListNode::Unlink()
{
    if (!next)
        return;
    next->prev = prev;
    prev->next = next;
    next = nullptr;
    prev = nullptr;
}

VykEventHandler::VykEventHandler()
{
    mEmitterNode.owner = this;
    mListenerNode.owner = this;
}

VykEventHandler::~VykEventHandler()
{
    mEmitterNode.Unlink();
    mListenerNode.Unlink();
}

void* VykEventHandler::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykEventHandler::operator delete(void* block)
{
    VykFree(block);
}

// The emitter list's head. Every running emission of the list keeps two place
// markers linked in it (nodes without owner) and counts itself in emitDepth.
// A list cleared or destroyed during an emission leaves its head to the
// emissions (orphaned), and the last of them frees it.
struct VykListenerList::Head
{
    VykListNode node;
    int32_t emitDepth = 0;
    bool orphaned = false;
};

namespace vyk_listener_list_detail {

// The first node after from that belongs to a handler, up to (not including)
// stop; null when there is none.
VykListNode* NextHandlerNode(VykListNode* from, const VykListNode* stop)
{
    for (VykListNode* node = from->next; node != stop; node = node->next) {
        if (node->owner)
            return node;
    }
    return nullptr;
}

// Keeps an emission's markers and depth count in order, whatever way the
// emission ends (a handler may throw).
class EmitScope
{
public:
    EmitScope(VykListNode* head, int32_t& depth) : mDepth(depth)
    {
        ++mDepth;
        mEnd.LinkBefore(head);
    }
    ~EmitScope()
    {
        mCursor.Unlink();
        mEnd.Unlink();
        --mDepth;
    }
    EmitScope(const EmitScope&) = delete;
    EmitScope& operator=(const EmitScope&) = delete;

    VykListNode mCursor;
    VykListNode mEnd;

private:
    int32_t& mDepth;
};

} // namespace vyk_listener_list_detail

void VykListenerList::Clear()
{
    Head* head = mHead;
    if (!head)
        return;
    // Handlers run their own destructors, which may touch this list: take the
    // first remaining one each time rather than walking.
    while (VykListNode* node = vyk_listener_list_detail::NextHandlerNode(&head->node, &head->node))
        delete node->owner;
    mHead = nullptr;
    if (head->emitDepth > 0) {
        head->orphaned = true;
        return;
    }
    head->node.Unlink();
    head->~Head();
    VykFree(head);
}

void VykListenerList::Add(VykEventHandler* handler)
{
    if (!handler)
        return;
    if (!mHead) {
        void* memory = VykMalloc(sizeof(Head));
        mHead = new (memory) Head();
        mHead->node.MakeEmptyHead();
    }
    handler->mEmitterNode.Unlink();
    handler->mEmitterNode.LinkBefore(&mHead->node);
}

void VykListenerList::Remove(VykEventHandler* handler)
{
    if (!Contains(handler))
        return;
    delete handler;
}

bool VykListenerList::Contains(const VykEventHandler* handler) const
{
    if (!mHead || !handler)
        return false;
    for (VykListNode* node = mHead->node.next; node != &mHead->node; node = node->next) {
        if (node->owner == handler)
            return true;
    }
    return false;
}

int VykListenerList::GetHandlerCount() const
{
    if (!mHead)
        return 0;
    int count = 0;
    for (VykListNode* node = mHead->node.next; node != &mHead->node; node = node->next) {
        if (node->owner)
            ++count;
    }
    return count;
}

void VykListenerList::Emit(const VykEvent& event)
{
    // Only locals from here on: a handler may destroy this list's owner.
    Head* head = mHead;
    if (!head)
        return;
    const int32_t typeId = event.GetTypeId();
    {
        // The end marker keeps handlers added during the delivery out of it;
        // the cursor, linked just after the handler being called, keeps the
        // walk's place whatever that handler unlinks or destroys.
        vyk_listener_list_detail::EmitScope scope(&head->node, head->emitDepth);
        VykListNode* node = vyk_listener_list_detail::NextHandlerNode(&head->node, &scope.mEnd);
        while (node && !head->orphaned) {
            VykEventHandler* handler = node->owner;
            scope.mCursor.LinkAfter(node);
            if (handler->GetHandlerEventType() == typeId)
                handler->FunctionCall(event);
            if (head->orphaned)
                break;
            node = vyk_listener_list_detail::NextHandlerNode(&scope.mCursor, &scope.mEnd);
            scope.mCursor.Unlink();
        }
    }
    if (head->orphaned && head->emitDepth == 0) {
        head->node.Unlink();
        head->~Head();
        VykFree(head);
    }
}

void VykListenerHandlerList::Add(VykEventHandler* handler)
{
    if (!handler)
        return;
    if (IsTornDown())
        mHead.MakeEmptyHead();
    handler->mListenerNode.Unlink();
    handler->mListenerNode.LinkBefore(&mHead);
}

void VykListenerHandlerList::Bind(VykListenerList& emitter, VykEventHandler* handler)
{
    if (!handler)
        return;
    Add(handler);
    emitter.Add(handler);
}

void VykListenerHandlerList::Unbind(VykEventHandler* handler)
{
    if (!Contains(handler))
        return;
    delete handler;
}

void VykListenerHandlerList::TearDown()
{
    if (IsTornDown())
        return;
    while (mHead.next != &mHead) {
        VykListNode* node = mHead.next;
        if (node->owner)
            delete node->owner;
        else
            node->Unlink();
    }
    mHead.next = nullptr;
    mHead.prev = nullptr;
}

bool VykListenerHandlerList::Contains(const VykEventHandler* handler) const
{
    if (!handler || IsTornDown())
        return false;
    for (const VykListNode* node = mHead.next; node != &mHead; node = node->next) {
        if (node->owner == handler)
            return true;
    }
    return false;
}

int VykListenerHandlerList::GetHandlerCount() const
{
    if (IsTornDown())
        return 0;
    int count = 0;
    for (const VykListNode* node = mHead.next; node != &mHead; node = node->next)
        ++count;
    return count;
}
