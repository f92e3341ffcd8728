/*
 * Turns a path into a transport through one process-wide object, and open wraps what find gives in
 * a resource. Factories must be registered before the lookups that should see them, because find
 * consults the list as it stands.
 */
#include "components/qx/base/utility/qxTransportRegistry.h"

#include "components/qx/base/utility/qxLocalFileTransport.h"
#include "components/qx/base/utility/qxResource.h"
#include "components/qx/base/utility/qxutilinitializer.h"

qxTransportRegistry::qxTransportRegistry() : mDefaultFactory(std::make_unique<LocalFileTransportFactory>()) {}

qxTransportRegistry::~qxTransportRegistry() = default;

qxTransportRegistry& qxTransportRegistry::instance()
{
    static qxTransportRegistry registry;
    return registry;
}

qxResource* qxTransportRegistry::open(const qxString& path)
{
    qxTransport* transport = find(path);
    return transport ? new qxResource(transport) : nullptr;
}

qxTransport* qxTransportRegistry::find(const qxString& path)
{
    // The first non-null transport ends the search, so an earlier factory hides a later one for a
    // path both serve.
    for (qxTransportFactory* factory : mFactories) {
        if (qxTransport* transport = factory->create(path))
            return transport;
    }
    return mDefaultFactory ? mDefaultFactory->create(path) : nullptr;
}

void qxTransportRegistry::registerFactory(qxTransportFactory* factory)
{
    // Null is dropped here because find calls through the stored pointers without a check.
    if (factory)
        mFactories.push_back(factory);
}

void qxTransportRegistryInitializer::initialize(qxStatus& status)
{
    // Called for its side effect: the registry is built now instead of at the first lookup.
    qxTransportRegistry::instance();
    status = qxStatus();
}

namespace qx_transport_registry_detail {

// Constructed at start-up; the component registers and runs no initializer
// itself.
qxTransportRegistryInitializer gRegistryInitializer;

} // namespace qx_transport_registry_detail
