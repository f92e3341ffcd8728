/*
 * Builds, shares and evaluates the filters behind VykCriteria: class tests, a property test, and
 * the and, or and negation of other queries. The VykCriteria factories and operators ask the
 * calling thread's VykQueryCache for a query, which is found by its operands or made, and comes
 * back with a reference added for the caller. Accepts wraps a connection point in a
 * VykQuerySubject and hands it to VykQuery::Passes, which picks the test by the query's kind. The
 * operands of a composite share that subject, so the owner's runtime class is looked up at most
 * once per evaluation. A null operand stands for no criteria and is kept as such in the composite
 * and in the cache keys.
 */
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykQueryBuiltIn.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykHash.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyHandle.h"

namespace vyk_criteria_detail {

// Mixes words into a query shape.
constexpr uint64_t Mix(uint64_t seed, uint64_t value)
{
    return VykHashCombine(seed, value);
}

// A null operand adds the fixed word 0x5A, so two composites that both lack the same operand still
// get the same shape.
uint64_t ShapeOf(const VykQuery* query) { return query ? query->GetShape() : 0x5A; }

// The memo slot of a key.
int MemoSlot(uint64_t key, int slots)
{
    // The shift leaves the top 4 bits, 0 to 15, and the mask fits them to the table, so slots must
    // be a power of two. With 8 slots, top bits of 13 give 13 & 7 = 5. More than 16 slots would
    // leave the rest unused.
    return static_cast<int>(VykHashMix(key) >> 60) & (slots - 1);
}

bool IsClassKind(VykQuery::Kind kind)
{
    return kind == VykQuery::Kind::kClass || kind == VykQuery::Kind::kExactClass;
}

// An object root is the root (id 0) of a page.
bool IsObjectRoot(const VykPropertyHandle& property)
{
    return property.GetPage() && property.GetId() == 0;
}

// The runtime class of the object owning the root property's page; null when
// the property is no object root or its page has no owner.
VykClassId OwnerRuntimeClass(const VykPropertyHandle& property)
{
    if (!IsObjectRoot(property))
        return VykClassId();
    const VykObject* owner = property.GetOwner();
    return owner ? owner->GetRuntimeClassId() : VykClassId();
}

class OperatorQuery final : public VykQuery
{
public:
    using VykQuery::IsEqual;

    // Takes a reference to each operand.
    OperatorQuery(VykQuery* a, VykQuery* b, int32_t op) : mA(a), mB(b), mOperator(op)
    {
        // The shape is built from what IsEqual compares, the operator and both operands in order,
        // so that equal queries get equal shapes. VykQuery::IsEqual relies on this when it rejects
        // by shape.
        SetShape(Mix(Mix(Mix(kOperator, static_cast<uint64_t>(op)), ShapeOf(a)), ShapeOf(b)));
        // The kind must match the class: VykQuery::Passes and VykIsBuiltInThroughout downcast on
        // it without a check.
        SetKind(op == 0 ? Kind::kAnd : Kind::kOr);
        if (mA)
            mA->AddRef();
        if (mB)
            mB->AddRef();
    }

    ~OperatorQuery() override
    {
        if (mA)
            mA->Release();
        if (mB)
            mB->Release();
    }

    int32_t GetTypeId() const override { return kOperator; }
    const VykQuery* GetA() const { return mA; }
    const VykQuery* GetB() const { return mB; }

    bool IsValid(const VykPropertyHandle& property) const override
    {
        VykQuerySubject subject(property);
        // The qualification is needed, as the static two-argument Passes of this class hides the
        // inherited one.
        return VykQuery::Passes(subject);
    }

    bool Test(VykQuerySubject& subject) const
    {
        // Both forms stop at the first operand that decides the result, so b may not be evaluated
        // at all.
        if (mOperator == 0)
            return Passes(mA, subject) && Passes(mB, subject);
        return Passes(mA, subject) || Passes(mB, subject);
    }

    bool IsEqual(const VykQuery* other) const override
    {
        if (!other || other->GetTypeId() != kOperator)
            return false;
        // The type id checked above is what makes the cast valid. And and Or share that id, so the
        // operator is compared too. Operands are compared by position: a && b is not equal to b &&
        // a.
        const OperatorQuery* q = static_cast<const OperatorQuery*>(other);
        return q->mOperator == mOperator && SameOperand(mA, q->mA) && SameOperand(mB, q->mB);
    }

    // A null operand is "no criteria": it accepts everything.
    static bool Passes(const VykQuery* query, VykQuerySubject& subject)
    {
        return !query || query->Passes(subject);
    }

    static bool SameOperand(const VykQuery* a, const VykQuery* b)
    {
        // Null equals only null; a missing operand never matches a real query, even one that would
        // accept everything.
        if (!a || !b)
            return a == b;
        return a->IsEqual(b);
    }

private:
    VykQuery* mA;
    VykQuery* mB;
    int32_t mOperator;
};

class NegationQuery final : public VykQuery
{
public:
    using VykQuery::IsEqual;

    explicit NegationQuery(VykQuery* a) : mA(a)
    {
        SetShape(Mix(kNegation, ShapeOf(a)));
        SetKind(Kind::kNot);
        if (mA)
            mA->AddRef();
    }

    ~NegationQuery() override
    {
        if (mA)
            mA->Release();
    }

    int32_t GetTypeId() const override { return kNegation; }
    const VykQuery* GetA() const { return mA; }
    bool IsValid(const VykPropertyHandle& property) const override
    {
        VykQuerySubject subject(property);
        return Passes(subject);
    }
    // With a null operand this is false for every subject, since the absent criteria accepts
    // everything.
    bool Test(VykQuerySubject& subject) const { return !OperatorQuery::Passes(mA, subject); }
    bool IsEqual(const VykQuery* other) const override
    {
        return other && other->GetTypeId() == kNegation &&
               OperatorQuery::SameOperand(mA, static_cast<const NegationQuery*>(other)->mA);
    }

private:
    VykQuery* mA;
};

class ClassQuery final : public VykQuery
{
public:
    using VykQuery::IsEqual;

    ClassQuery(const VykClassInfo* info, bool exact) : mInfo(info), mExact(exact)
    {
        // GetTypeId reads mExact, which the initializer list has already set. The strict and the
        // derived-class query of one class therefore mix different type ids into their shapes.
        SetShape(Mix(static_cast<uint64_t>(GetTypeId()), reinterpret_cast<uintptr_t>(info)));
        SetKind(exact ? Kind::kExactClass : Kind::kClass);
    }

    int32_t GetTypeId() const override { return mExact ? kExactClass : kClass; }

    bool IsValid(const VykPropertyHandle& property) const override
    {
        VykQuerySubject subject(property);
        return Test(subject);
    }

    bool Test(VykQuerySubject& subject) const
    {
        const VykClassInfo* runtime = subject.GetRuntimeClass();
        // The strict form needs the very same class info, and a subject without a runtime class
        // fails it even if mInfo is null too.
        if (mExact)
            return runtime && runtime == mInfo;
        return VykClassId::Descends(runtime, mInfo);
    }

    bool IsEqual(const VykQuery* other) const override
    {
        // Equal type ids mean equal strictness, so only the class info is left to compare.
        return other && other->GetTypeId() == GetTypeId() && static_cast<const ClassQuery*>(other)->mInfo == mInfo;
    }

private:
    const VykClassInfo* mInfo;
    bool mExact;
};

class PropertyQuery final : public VykQuery
{
public:
    using VykQuery::IsEqual;

    PropertyQuery()
    {
        SetShape(Mix(kProperty, 0));
        SetKind(Kind::kProperty);
    }
    int32_t GetTypeId() const override { return kProperty; }
    bool IsValid(const VykPropertyHandle& property) const override { return !IsObjectRoot(property); }
    bool IsEqual(const VykQuery* other) const override { return other && other->GetTypeId() == kProperty; }
};

} // namespace vyk_criteria_detail

// ---------------------------------------------------------------- VykQuery

void* VykQuery::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykQuery::operator delete(void* block)
{
    VykFree(block);
}

bool VykQuery::IsValid(const VykPropertyHandle&) const
{
    return true;
}

// The base has nothing to compare, so a query type that does not override this equals another
// object never. Identity is handled by the VykConnectionFilter overload before it gets here.
bool VykQuery::IsEqual(const VykQuery*) const
{
    return false;
}

void VykQuery::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes what other threads wrote before their own Release visible to
    // the deletion.
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

bool VykQuery::Accepts(const VykConnectionPoint* point) const
{
    // A null point, or one without an owning holder, gives a subject without a property, which
    // Passes rejects.
    VykQuerySubject subject(point);
    return Passes(subject);
}

bool VykQuery::Passes(VykQuerySubject& subject) const
{
    using namespace vyk_criteria_detail;
    // This comes before the kinds are told apart, so a negation also rejects a subject without a
    // property instead of turning the operand's failure into a pass.
    if (!subject.HasProperty())
        return false;
    switch (mKind) {
    case Kind::kClass:
    case Kind::kExactClass:
        return static_cast<const ClassQuery*>(this)->Test(subject);
    case Kind::kProperty:
        return !IsObjectRoot(subject.GetProperty());
    case Kind::kAnd: {
        // Two class tests (a class criteria and the object criteria) are
        // tested here without asking each operand.
        const OperatorQuery* query = static_cast<const OperatorQuery*>(this);
        const VykQuery* a = query->GetA();
        const VykQuery* b = query->GetB();
        // The class tests are called directly, which skips the property check in Passes; it has
        // already been made for this subject. Any other pair, or a null operand, takes the general
        // path below.
        if (a && b && IsClassKind(a->GetKind()) && IsClassKind(b->GetKind()))
            return static_cast<const ClassQuery*>(a)->Test(subject) &&
                   static_cast<const ClassQuery*>(b)->Test(subject);
        return query->Test(subject);
    }
    case Kind::kOr:
        return static_cast<const OperatorQuery*>(this)->Test(subject);
    case Kind::kNot:
        return static_cast<const NegationQuery*>(this)->Test(subject);
    case Kind::kGeneral:
        break;
    }
    // Only general queries get here. An IsValid override of such a query must not call Passes on
    // itself, or the two would call each other without end.
    return IsValid(subject.GetProperty());
}

// ---------------------------------------------------------------- VykQuerySubject

VykQuerySubject::VykQuerySubject(const VykConnectionPoint* point)
{
    const VykConnectionHolder* holder = point ? point->GetOwner() : nullptr;
    if (holder) {
        mProperty = VykPropertyHandle(holder->GetPage(), holder->GetId());
        mHasProperty = true;
    }
}

const VykClassInfo* VykQuerySubject::GetRuntimeClass()
{
    // A separate flag records that the lookup was made, because null is a valid result and would
    // otherwise be looked up again by each class test.
    if (!mRuntimeClassKnown) {
        mRuntimeClassKnown = true;
        mRuntimeClass = vyk_criteria_detail::OwnerRuntimeClass(mProperty).GetClassInfo();
    }
    return mRuntimeClass;
}

bool VykQuery::Accepts(const VykConnectionPoint* point, int32_t) const
{
    return Accepts(point);
}

// Goes from the cheap tests to the costly one: identity, type id, shape, then the virtual
// comparison.
bool VykQuery::IsEqual(const VykConnectionFilter* other) const
{
    if (other == this)
        return true;
    if (!other || other->GetTypeId() != GetTypeId())
        return false;
    const uint64_t shape = GetShape();
    const uint64_t otherShape = other->GetShape();
    // Shapes can only prove a difference. A shape of 0 on either side means it is not known, and
    // equal shapes may still be a hash collision, so both cases go on to the full comparison.
    if (shape && otherShape && shape != otherShape)
        return false;
    const VykQuery* query = dynamic_cast<const VykQuery*>(other);
    // The cast picks the VykQuery overload; the VykConnectionFilter one would lead back into this
    // method. A filter that shares the type id but is no VykQuery compares unequal.
    return query && query->IsEqual(static_cast<const VykQuery*>(this));
}

// ---------------------------------------------------------------- VykCriteria

VykCriteria::VykCriteria(const VykCriteria& other) : mQuery(other.mQuery)
{
    if (mQuery)
        mQuery->AddRef();
}

VykCriteria& VykCriteria::operator=(const VykCriteria& other)
{
    VykQuery* old = mQuery;
    // The new query is referenced before the old one is released. In a self-assignment both are
    // the same object, and releasing first could delete it.
    if (other.mQuery)
        other.mQuery->AddRef();
    mQuery = other.mQuery;
    if (old)
        old->Release();
    return *this;
}

VykCriteria::~VykCriteria()
{
    if (mQuery)
        mQuery->Release();
    mQuery = nullptr;
}

VykCriteria VykCriteria::ObjectType(const VykClassId& classId)
{
    return VykCriteria(VykQueryCache::Get()->GetClassQuery(classId.GetClassInfo(), false));
}

VykCriteria VykCriteria::ObjectTypeStrict(const VykClassId& classId)
{
    return VykCriteria(VykQueryCache::Get()->GetClassQuery(classId.GetClassInfo(), true));
}

VykCriteria VykCriteria::IsProperty()
{
    return VykCriteria(VykQueryCache::Get()->GetPropertyQuery());
}

VykCriteria VykCriteria::operator&&(const VykCriteria& other) const
{
    // An empty side leaves the decision to the other one, as a null operand accepts everything.
    // The operands are passed on as they are, without simplification.
    return VykCriteria(VykQueryCache::Get()->GetOperatorQuery(mQuery, other.mQuery, 0));
}

VykCriteria VykCriteria::operator||(const VykCriteria& other) const
{
    // If either side is empty, the result accepts every subject that has a property.
    return VykCriteria(VykQueryCache::Get()->GetOperatorQuery(mQuery, other.mQuery, 1));
}

VykCriteria VykCriteria::operator!() const
{
    return VykCriteria(VykQueryCache::Get()->GetNegationQuery(mQuery));
}

// ---------------------------------------------------------------- VykQueryCache

// Frees the thread's cache when the thread ends.
struct VykQueryCacheOwner
{
    VykQueryCache* cache = nullptr;
    ~VykQueryCacheOwner() { Free(); }
    void Free()
    {
        VykQueryCache* going = cache;
        if (!going)
            return;
        // Cleared before the destructor runs, so a nested call of Free finds nothing and cannot
        // destroy the cache twice.
        cache = nullptr;
        // The cache was built by placement new in a VykMalloc block, so it is destroyed and freed
        // in two steps rather than with delete.
        going->~VykQueryCache();
        VykFree(going);
    }
};

namespace vyk_criteria_detail {

// Constant initialization means the pointer is null from the start of each thread, with no
// initializer to run on first use. The cache itself is made by the first Get.
constinit thread_local VykQueryCacheOwner tCache;

} // namespace vyk_criteria_detail

VykQueryCache* VykQueryCache::Get()
{
    VykQueryCacheOwner& owner = vyk_criteria_detail::tCache;
    if (!owner.cache) {
        void* block = VykMalloc(sizeof(VykQueryCache));
        owner.cache = new (block) VykQueryCache();
    }
    return owner.cache;
}

// Queries that callers still hold outlive this, because the cache drops only its own references. A
// later Get on the thread starts an empty cache.
void VykQueryCache::Destroy() { vyk_criteria_detail::tCache.Free(); }

namespace vyk_criteria_detail {

void ReleaseIfSet(VykQuery* query)
{
    if (query)
        query->Release();
}

// Releases the cached queries of an operator map and the key references.
void ReleaseOperatorMap(VykMap<VykQuery*, VykMap<VykQuery*, VykQuery*>*>& outer)
{
    using Inner = VykMap<VykQuery*, VykQuery*>;
    for (auto* node = outer.First(); node; node = outer.Next(node)) {
        Inner* inner = node->value;
        for (auto* entry = inner->First(); entry; entry = inner->Next(entry)) {
            // Each entry owns two references, one to the cached query and one to its second
            // operand as the key. The first operand is the key of the outer map and is released
            // once, after its inner map is gone.
            entry->value->Release();
            ReleaseIfSet(entry->key);
        }
        inner->~Inner();
        VykFree(inner);
        ReleaseIfSet(node->key);
    }
    // The nodes hold released pointers until this point, so nothing may look up the map between
    // the loop and the clearing.
    outer.Clear();
}

} // namespace vyk_criteria_detail

VykQueryCache::~VykQueryCache()
{
    // Composite queries first: they hold references to their operands.
    vyk_criteria_detail::ReleaseOperatorMap(mAndQueries);
    vyk_criteria_detail::ReleaseOperatorMap(mOrQueries);
    for (auto* node = mNegationQueries.First(); node; node = mNegationQueries.Next(node)) {
        node->value->Release();
        vyk_criteria_detail::ReleaseIfSet(node->key);
    }
    mNegationQueries.Clear();
    for (auto* node = mClassQueries.First(); node; node = mClassQueries.Next(node))
        node->value->Release();
    mClassQueries.Clear();
    for (auto* node = mExactClassQueries.First(); node; node = mExactClassQueries.Next(node))
        node->value->Release();
    mExactClassQueries.Clear();
    vyk_criteria_detail::ReleaseIfSet(mPropertyQuery);
    mPropertyQuery = nullptr;
}

VykQuery* VykQueryCache::GetClassQuery(const VykClassInfo* info, bool exact)
{
    using vyk_criteria_detail::MemoSlot;
    ClassMemo& memo = mClassMemo[MemoSlot(reinterpret_cast<uintptr_t>(info) ^ (exact ? 1 : 0), kMemoSlots)];
    // The query is tested as well as the key fields, because a null info is a possible key and an
    // unused slot must not match it.
    if (memo.query && memo.info == info && memo.exact == exact) {
        memo.query->AddRef();
        return memo.query;
    }
    VykMap<const VykClassInfo*, VykQuery*>& map = exact ? mExactClassQueries : mClassQueries;
    if (auto* node = map.Find(info)) {
        // The memo takes no reference of its own. The map keeps the query alive until the cache is
        // destroyed, so the pointer stays valid.
        memo = ClassMemo{info, exact, node->value};
        node->value->AddRef();
        return node->value;
    }
    VykQuery* query = new vyk_criteria_detail::ClassQuery(info, exact);
    try {
        map.Insert(info, query);
    } catch (...) {
        // The creation reference is the only one so far, so releasing it deletes the query that
        // could not be stored.
        query->Release();
        throw;
    }
    // The creation reference now belongs to the map; this one is the caller's. A first request
    // thus leaves a count of 2.
    query->AddRef();
    return query;
}

VykQuery* VykQueryCache::GetPropertyQuery()
{
    if (!mPropertyQuery)
        mPropertyQuery = new vyk_criteria_detail::PropertyQuery();
    mPropertyQuery->AddRef();
    return mPropertyQuery;
}

VykQuery* VykQueryCache::GetOperatorQuery(VykQuery* a, VykQuery* b, int32_t op)
{
    using vyk_criteria_detail::Mix;
    // The key only chooses the slot. Operands are identified by address, so equal but separate
    // queries lead to separate composites, and different keys may share a slot and replace each
    // other.
    const uint64_t key =
        Mix(Mix(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b)), static_cast<uint64_t>(op));
    OperatorMemo& memo = mOperatorMemo[vyk_criteria_detail::MemoSlot(key, kMemoSlots)];
    if (memo.query && memo.a == a && memo.b == b && memo.op == op) {
        memo.query->AddRef();
        return memo.query;
    }
    VykQuery* found = FindOrMakeOperatorQuery(a, b, op);
    // Stored only after the search has succeeded, so an exception leaves the slot's former content
    // intact.
    memo = OperatorMemo{a, b, op, found};
    return found;
}

VykQuery* VykQueryCache::FindOrMakeOperatorQuery(VykQuery* a, VykQuery* b, int32_t op)
{
    // The maps are nested: the outer one is keyed by the first operand, the inner one by the
    // second. Operator 0 is And and any other value is Or, as in the OperatorQuery constructor.
    VykMap<VykQuery*, InnerMap*>& outer = op == 0 ? mAndQueries : mOrQueries;
    InnerMap* inner = nullptr;
    if (auto* node = outer.Find(a)) {
        inner = node->value;
    } else {
        void* block = VykMalloc(sizeof(InnerMap));
        inner = new (block) InnerMap();
        try {
            outer.Insert(a, inner);
        } catch (...) {
            inner->~InnerMap();
            VykFree(block);
            throw;
        }
        // The outer key holds its own reference, so the address cannot be reused by another query
        // while it is in the map. It is taken once, when the inner map is made, and only after the
        // insertion succeeded.
        if (a)
            a->AddRef();
    }
    if (auto* node = inner->Find(b)) {
        node->value->AddRef();
        return node->value;
    }
    VykQuery* query = new vyk_criteria_detail::OperatorQuery(a, b, op);
    try {
        inner->Insert(b, query);
    } catch (...) {
        query->Release();
        throw;
    }
    // Taken after the insertion, so the failure path above has no key reference to undo. It comes
    // on top of the one the composite holds, and ReleaseOperatorMap gives it back.
    if (b)
        b->AddRef();
    query->AddRef();
    return query;
}

VykQuery* VykQueryCache::GetNegationQuery(VykQuery* a)
{
    // There is no memo here, and a negation of a negation is not folded: !!x is a second
    // NegationQuery around the first.
    if (auto* node = mNegationQueries.Find(a)) {
        node->value->AddRef();
        return node->value;
    }
    VykQuery* query = new vyk_criteria_detail::NegationQuery(a);
    try {
        mNegationQueries.Insert(a, query);
    } catch (...) {
        query->Release();
        throw;
    }
    if (a)
        a->AddRef();
    query->AddRef();
    return query;
}

// Walks the whole tree and stops at the first general query, whose test is its own IsValid
// override. Null operands count as built in, as do the class and property kinds, which have no
// operands to visit.
bool VykIsBuiltInThroughout(const VykQuery* query)
{
    using namespace vyk_criteria_detail;
    if (!query)
        return true;
    switch (query->GetKind()) {
    case VykQuery::Kind::kGeneral:
        return false;
    case VykQuery::Kind::kAnd:
    case VykQuery::Kind::kOr:
    {
        const auto* both = static_cast<const OperatorQuery*>(query);
        return VykIsBuiltInThroughout(both->GetA()) && VykIsBuiltInThroughout(both->GetB());
    }
    case VykQuery::Kind::kNot:
        return VykIsBuiltInThroughout(static_cast<const NegationQuery*>(query)->GetA());
    default:
        return true;
    }
}
