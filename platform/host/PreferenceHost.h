// Host-only access to the preference stores, for the simulator's own tools and the tests.
#ifndef TOLVEK_SIM_PREFERENCE_HOST_H
#define TOLVEK_SIM_PREFERENCE_HOST_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "Preference.h"

namespace tolvek {
namespace sim {

// Keys and values of a store in file order.
using PrefEntries = std::vector<std::pair<std::string, std::string>>;

// A store like Preference_Create's, except that injected failures never apply to it (the
// simulator must be able to inspect and repair a camera whose calls are set to fail). Null for
// an unknown id. Released with Preference_Release.
Preference* openPreferenceUnfaulted(int32_t id);

// Text access without CString objects. Writes behave as Preference_SetString: pending until
// Preference_Commit for stores 6 to 9, durable at once for the global store.
retval_t preferenceGetText(Preference* pref, const char* key, std::string* value);
retval_t preferenceSetText(Preference* pref, const char* key, const char* value);
// Removes a key; pending or durable like a write.
retval_t preferenceUnset(Preference* pref, const char* key);
// Reads the store's file now, if it has not been read; RV_IO_ERROR when it cannot be used.
retval_t preferenceLoad(Preference* pref);
// Every key of the store as the store sees it: its file plus its pending writes.
retval_t preferenceEntries(Preference* pref, PrefEntries* out);
// Host path of the store's file.
retval_t preferenceLocalPath(Preference* pref, std::string* out);

}  // namespace sim
}  // namespace tolvek

#endif
