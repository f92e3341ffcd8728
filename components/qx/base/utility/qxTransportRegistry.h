// The process-wide front end that turns a path or URL into a transport by
// asking its factories in registration order, then its default factory (the
// local file transport's).
#pragma once

#include "components/qx/base/utility/qxTransport.h"

#include <memory>
#include <vector>

class qxResource;

class qxTransportFactory
{
public:
    virtual ~qxTransportFactory() = default;
    // A new transport owned by the caller, or null when the path is not served.
    virtual qxTransport* create(const qxString& path) = 0;
};

class qxTransportRegistry
{
public:
    // Created on first use, thread-safely.
    static qxTransportRegistry& instance();

    virtual ~qxTransportRegistry();
    // A new resource owning the transport find gives, or null.
    virtual qxResource* open(const qxString& path);
    // The first registered factory's transport, else the default factory's.
    virtual qxTransport* find(const qxString& path);
    // Appends a factory (not owned); factories are registered before lookups
    // start on other threads.
    virtual void registerFactory(qxTransportFactory* factory);

private:
    qxTransportRegistry();

    std::vector<qxTransportFactory*> mFactories;
    std::unique_ptr<qxTransportFactory> mDefaultFactory;
};
