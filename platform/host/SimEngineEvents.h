// What the simulated engine did with its instances in this process, for tests. Host-only.
#ifndef TOLVEK_SIM_ENGINE_EVENTS_H
#define TOLVEK_SIM_ENGINE_EVENTS_H

#include <stdint.h>

#include <vector>

namespace tolvek {
namespace sim {

// One creation or release of an engine instance. `func` is the function of the first record
// given to the instance (a creation event learns it later), or -1 when it never saw one.
struct InstanceEvent {
    bool created;
    int32_t func;
};

// Every event since the start of the process or the last clearInstanceEvents, oldest first.
const std::vector<InstanceEvent>& instanceEvents();
void clearInstanceEvents();

}  // namespace sim
}  // namespace tolvek

#endif
