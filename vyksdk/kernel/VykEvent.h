// Events: small records an emitter hands to the handlers registered with it.
// Each event class has a name that a process-wide registry turns into an int32
// type id on first use; handlers receive only events of the id they declare.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykProperty.h"

#include <atomic>
#include <cstdint>

class VykDocument;

class VykEvent
{
public:
    virtual ~VykEvent() = default;
    virtual int32_t GetTypeId() const = 0;
    virtual const char* GetEventName() const = 0;
};

// Process-wide map from event name to type id. Ids start at 2, are never 0 and
// depend on the order in which names are first asked for: never store them in
// files. They last for the process, whatever managers come and go, so a
// handler's id never comes to name another event. Safe from any thread.
class VykEventTypeRegistry
{
public:
    // The name's id; a name not seen before gets the next id. A null name counts
    // as the empty name.
    static int32_t GetTypeId(const char* name);

    // Frees the map and restarts the ids at 2; process exit runs it. Ids handed
    // out before are stale: event classes ask again on their next use.
    static void Release();

    // Raised by every Release, so that the event classes notice stale ids.
    static int32_t GetGeneration();
};

// The per-class step of every event class: keeps the class's type id, asked for
// by TEvent::StaticEventName() the first time it is needed.
template <typename TEvent>
class VykEventBase : public VykEvent
{
public:
    int32_t GetTypeId() const override { return GetStaticTypeId(); }
    const char* GetEventName() const override { return TEvent::StaticEventName(); }

    static int32_t GetStaticTypeId()
    {
        const int32_t generation = VykEventTypeRegistry::GetGeneration();
        if (sGeneration.load(std::memory_order_acquire) == generation) {
            if (const int32_t id = sTypeId.load(std::memory_order_relaxed))
                return id;
        }
        const int32_t id = VykEventTypeRegistry::GetTypeId(TEvent::StaticEventName());
        sTypeId.store(id, std::memory_order_relaxed);
        sGeneration.store(generation, std::memory_order_release);
        return id;
    }

private:
    // Atomic: events are sent on every thread that works with objects.
    static inline constinit std::atomic<int32_t> sTypeId{0};
    static inline constinit std::atomic<int32_t> sGeneration{0};
};

// Sent by an object to its own listeners after one of its property values was stored.
class VykObjectPropertyChanged : public VykEventBase<VykObjectPropertyChanged>
{
public:
    VykObjectPropertyChanged() = default;
    explicit VykObjectPropertyChanged(const VykProperty& property) : mProperty(property) {}
    static const char* StaticEventName() { return "VykObjectPropertyChanged"; }

    VykProperty mProperty;
};

// The four document events of the readers and writers carry the document they
// work on; the event does not own it.
class VykEventPreImport : public VykEventBase<VykEventPreImport>
{
public:
    explicit VykEventPreImport(VykDocument* document = nullptr) : mDocument(document) {}
    static const char* StaticEventName() { return "VykEventPreImport"; }

    VykDocument* mDocument;
};

class VykEventPostImport : public VykEventBase<VykEventPostImport>
{
public:
    explicit VykEventPostImport(VykDocument* document = nullptr) : mDocument(document) {}
    static const char* StaticEventName() { return "VykEventPostImport"; }

    VykDocument* mDocument;
};

class VykEventPreExport : public VykEventBase<VykEventPreExport>
{
public:
    explicit VykEventPreExport(VykDocument* document = nullptr) : mDocument(document) {}
    static const char* StaticEventName() { return "VykEventPreExport"; }

    VykDocument* mDocument;
};

class VykEventPostExport : public VykEventBase<VykEventPostExport>
{
public:
    explicit VykEventPostExport(VykDocument* document = nullptr) : mDocument(document) {}
    static const char* StaticEventName() { return "VykEventPostExport"; }

    VykDocument* mDocument;
};

// Sent by a reader for each document a file refers to.
class VykEventReferencedDocument : public VykEventBase<VykEventReferencedDocument>
{
public:
    static const char* StaticEventName() { return "VykEventReferencedDocument"; }

    VykString mDocumentName;
    VykString mObjectType;
    // The enclosing documents, "::"-joined, outermost first.
    VykString mParentPath;
    // The file path or URL of the reference.
    VykString mFilePathUrl;
};
