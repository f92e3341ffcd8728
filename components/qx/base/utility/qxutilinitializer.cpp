/*
 * Records initializers and dependency pairs in one process-wide state, then runs the initializers
 * in an order worked out from the pairs. Registering and adding pairs only fill the lists;
 * initializeAll counts visits, adds them to the ranks, sorts by rank and runs the list.
 * finalizeAll walks that same sorted list backwards, so it depends on initializeAll having run.
 */
#include "components/qx/base/utility/qxutilinitializer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace qx_initializer_detail {

struct Registry {
    std::vector<Initializer*> initializers;
    std::vector<std::pair<Initializer*, Initializer*>> dependencies; // dependent, prerequisite
    bool initialized = false;
};

Registry& State()
{
    // A function-local static exists from its first use, so constructors of globals in other
    // source files can register before this file's own globals are set up.
    static Registry registry;
    return registry;
}

// How often the ranking queue would take each initializer: once per
// registration plus once per path from a registered initializer through the
// dependency pairs. Counted in dependency order so that diamonds cost nothing
// extra; false when the pairs reachable from the registered list hold a cycle,
// where the queue would never empty.
bool CountVisits(const Registry& state, std::map<Initializer*, int64_t>& visits)
{
    std::map<Initializer*, std::vector<Initializer*>> prerequisites;
    for (const auto& [dependent, prerequisite] : state.dependencies)
        prerequisites[dependent].push_back(prerequisite);

    // Initializers the queue can reach, and how many pairs lead into each.
    std::map<Initializer*, int> incoming;
    // The search starts from the registered initializers only, so a cycle among pairs they cannot
    // reach does not count as a failure.
    std::deque<Initializer*> pending(state.initializers.begin(), state.initializers.end());
    std::map<Initializer*, bool> seen;
    while (!pending.empty()) {
        Initializer* x = pending.front();
        pending.pop_front();
        if (seen[x])
            continue;
        seen[x] = true;
        // The zero entry matters for initializers no pair leads into: they form the first ready
        // set below.
        incoming.emplace(x, 0);
        for (Initializer* p : prerequisites[x])
            pending.push_back(p);
    }
    for (const auto& [x, reached] : seen) {
        for (Initializer* p : prerequisites[x])
            ++incoming[p];
    }
    // An initializer registered twice starts at 2, and it also runs twice.
    for (Initializer* x : state.initializers)
        ++visits[x];
    std::deque<Initializer*> ready;
    for (const auto& [x, count] : incoming) {
        if (count == 0)
            ready.push_back(x);
    }
    size_t done = 0;
    while (!ready.empty()) {
        Initializer* x = ready.front();
        ready.pop_front();
        ++done;
        // All pairs into x are counted by the time x is ready, so visits[x] is final here. If A
        // needs B and B needs C, all registered, the counts are A 1, B 2 and C 3, and C runs
        // first.
        for (Initializer* p : prerequisites[x]) {
            visits[p] += visits[x];
            if (--incoming[p] == 0)
                ready.push_back(p);
        }
    }
    // Members of a cycle keep a pair leading in and never become ready, which leaves done short of
    // the total.
    return done == incoming.size();
}

} // namespace qx_initializer_detail

using qx_initializer_detail::State;

void Initializer::registerInitializer(Initializer* initializer)
{
    if (initializer)
        State().initializers.push_back(initializer);
}

void Initializer::addDependency(Initializer* dependent, Initializer* prerequisite)
{
    State().dependencies.emplace_back(dependent, prerequisite);
}

void Initializer::initializeAll(qxStatus& status)
{
    auto& state = State();
    if (state.initialized) {
        status = qxStatus(1, "Initializer::initializeAll() already called");
        return;
    }
    // Set before any work, so a run that fails still counts as the one call until reset.
    state.initialized = true;
    if (!state.dependencies.empty()) {
        std::map<Initializer*, int64_t> visits;
        if (!qx_initializer_detail::CountVisits(state, visits)) {
            status = qxStatus(-1, "Initializer::initializeAll() found a dependency cycle");
            return;
        }
        // Prerequisites that were never registered get a rank too, but only the registered list is
        // run.
        for (const auto& [x, count] : visits)
            x->rank += static_cast<int32_t>(count);
    }
    // A stable sort keeps registration order between equal ranks.
    std::stable_sort(state.initializers.begin(), state.initializers.end(),
                     [](const Initializer* a, const Initializer* b) { return a->rank > b->rank; });
    for (Initializer* x : state.initializers) {
        qxStatus result;
        x->initialize(result);
        if (result.code() != 0) {
            status = result;
            return;
        }
    }
    status = qxStatus();
}

void Initializer::finalizeAll()
{
    auto& state = State();
    if (!state.initialized)
        return;
    for (auto it = state.initializers.rbegin(); it != state.initializers.rend(); ++it)
        (*it)->finalize();
}

void Initializer::reset()
{
    State() = qx_initializer_detail::Registry();
}
