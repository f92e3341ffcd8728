// Criteria select the connected items an operation sees: objects of a class or
// a derived class, objects of exactly a class, properties that are not object
// roots, and and/or/not combinations of these. A VykCriteria is a counted
// reference to a VykQuery; queries are built only through the process-wide
// VykQueryCache, so the same expression built the same way twice gives the
// same query object.
#pragma once

#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/kernel/VykPropertyHandle.h"

#include <atomic>
#include <cstdint>

class VykClassId;
struct VykClassInfo;
class VykConnectionPoint;
class VykQuery;

// The property that owns a connection point, as queries test it: what the
// class tests read of it (the owner's runtime class) is looked up once
// however many queries test it.
class VykQuerySubject
{
public:
    // None for a null point or a point without holder.
    explicit VykQuerySubject(const VykConnectionPoint* point);
    explicit VykQuerySubject(const VykPropertyHandle& property) : mProperty(property), mHasProperty(true) {}

    bool HasProperty() const { return mHasProperty; }
    const VykPropertyHandle& GetProperty() const { return mProperty; }
    // The runtime class of the object whose root the property is; null for
    // any other property and for a page without owner.
    const VykClassInfo* GetRuntimeClass();

private:
    VykPropertyHandle mProperty;
    const VykClassInfo* mRuntimeClass = nullptr;
    bool mHasProperty = false;
    bool mRuntimeClassKnown = false;
};

// What a connection point consults to accept counterparts and to keep its
// filtered views apart.
class VykConnectionFilter
{
public:
    virtual ~VykConnectionFilter() = default;
    virtual void AddRef() = 0;
    // Drops one reference; the filter is destroyed at 0.
    virtual void Release() = 0;
    virtual int32_t GetTypeId() const = 0;
    // Whether the property that owns point passes; false for a point without holder.
    virtual bool Accepts(const VykConnectionPoint* point) const = 0;
    // Ignores type.
    virtual bool Accepts(const VykConnectionPoint* point, int32_t type) const = 0;
    virtual bool IsEqual(const VykConnectionFilter* other) const = 0;
    // A value that filters equal to each other share, so that different
    // values tell unequal filters apart at once; 0 when the filter gives none.
    virtual uint64_t GetShape() const { return 0; }
};

// The test behind a criteria. Heap records with a reference count shared by the
// query and its filter interface; allocated through the allocation hooks.
class VykQuery : public VykConnectionFilter
{
public:
    enum TypeId : int32_t {
        kBase = 0x14000000,
        kOperator = 0x14000001,
        kNegation = 0x14000002,
        kClass = 0x14000003,
        kExactClass = 0x14000004,
        kProperty = 0x14000005,
    };

    static void* operator new(size_t size);
    static void operator delete(void* block);

    int32_t GetTypeId() const override { return kBase; }
    // Whether the property passes the test.
    virtual bool IsValid(const VykPropertyHandle& property) const;
    // Whether other tests the same thing in the same way.
    virtual bool IsEqual(const VykQuery* other) const;

    // The count is atomic: a query can be held by objects of managers used on
    // other threads than the one whose cache made it.
    void AddRef() override { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() override;
    bool Accepts(const VykConnectionPoint* point) const override;
    bool Accepts(const VykConnectionPoint* point, int32_t type) const override;
    // Same type id and the other filter's query equal to this one.
    bool IsEqual(const VykConnectionFilter* other) const override;
    // Accepts without a virtual call per built-in query; false for a subject
    // without property.
    bool Passes(VykQuerySubject& subject) const;

    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }
    uint64_t GetShape() const override { return mShape; }

    // How the built-in queries are evaluated without a virtual call per
    // test; other queries are asked through IsValid.
    enum class Kind : uint8_t { kGeneral, kClass, kExactClass, kProperty, kAnd, kOr, kNot };
    Kind GetKind() const { return mKind; }

protected:
    VykQuery() = default;
    // Set once by each kind of query from what its IsEqual compares.
    void SetShape(uint64_t shape) { mShape = shape | 1; }
    void SetKind(Kind kind) { mKind = kind; }
    VykQuery(const VykQuery&) = delete;
    VykQuery& operator=(const VykQuery&) = delete;

private:
    std::atomic<int32_t> mRefCount{1};
    Kind mKind = Kind::kGeneral;
    uint64_t mShape = 0;
};

class VykCriteria
{
public:
    VykCriteria() = default;
    VykCriteria(const VykCriteria& other);
    // Takes over the caller's reference.
    explicit VykCriteria(VykQuery* query) : mQuery(query) {}
    VykCriteria& operator=(const VykCriteria& other);
    ~VykCriteria();

    // No reference added.
    VykQuery* GetQuery() const { return mQuery; }
    bool IsNull() const { return mQuery == nullptr; }

    // Objects of this class or of a derived class (by their runtime class).
    // The null identifier gives criteria that accept no object.
    static VykCriteria ObjectType(const VykClassId& classId);
    // Objects of exactly this class.
    static VykCriteria ObjectTypeStrict(const VykClassId& classId);
    // Properties that are not object roots.
    static VykCriteria IsProperty();

    // Operands are keyed by identity: a && b and b && a are different queries.
    // A null operand stands for "no criteria" and accepts everything.
    VykCriteria operator&&(const VykCriteria& other) const;
    VykCriteria operator||(const VykCriteria& other) const;
    VykCriteria operator!() const;

private:
    VykQuery* mQuery = nullptr;
};

// The calling thread's store of every query it built since the store's
// creation (each thread has its own, so building criteria takes no lock).
// Each cached query holds one reference for the cache; the operator and
// negation maps also hold references to their key queries. A thread's store
// goes when the thread ends.
class VykQueryCache
{
public:
    // The calling thread's cache, created when it does not exist.
    static VykQueryCache* Get();
    // Releases every query of the calling thread's cache and frees it;
    // criteria still alive keep their queries. The next Get builds a new,
    // empty cache.
    static void Destroy();

    // Each returns a new reference to the cached query, made on first use.
    VykQuery* GetClassQuery(const VykClassInfo* info, bool exact);
    VykQuery* GetPropertyQuery();
    // op 0 and, 1 or.
    VykQuery* GetOperatorQuery(VykQuery* a, VykQuery* b, int32_t op);
    VykQuery* GetNegationQuery(VykQuery* a);

private:
    using InnerMap = VykMap<VykQuery*, VykQuery*>;

    // The last queries handed out, by a hash of their key, so that the same
    // criteria built over and over skip the map searches. Entries point at
    // queries the maps hold until the cache goes.
    struct ClassMemo {
        const VykClassInfo* info;
        bool exact;
        VykQuery* query;
    };
    struct OperatorMemo {
        VykQuery* a;
        VykQuery* b;
        int32_t op;
        VykQuery* query;
    };
    static constexpr int kMemoSlots = 16;

    VykQueryCache() = default;
    ~VykQueryCache();
    friend struct VykQueryCacheOwner;

    VykQuery* FindOrMakeOperatorQuery(VykQuery* a, VykQuery* b, int32_t op);

    VykMap<const VykClassInfo*, VykQuery*> mClassQueries;
    VykMap<const VykClassInfo*, VykQuery*> mExactClassQueries;
    VykQuery* mPropertyQuery = nullptr;
    VykMap<VykQuery*, InnerMap*> mAndQueries;
    VykMap<VykQuery*, InnerMap*> mOrQueries;
    VykMap<VykQuery*, VykQuery*> mNegationQueries;
    ClassMemo mClassMemo[kMemoSlots] = {};
    OperatorMemo mOperatorMemo[kMemoSlots] = {};
};
