// Host-only access to the inside of CString objects, for the stand-ins that fill one.
#ifndef TOLVEK_SIM_CSTRING_HOST_H
#define TOLVEK_SIM_CSTRING_HOST_H

#include <stddef.h>

#include "CString.h"

namespace tolvek {
namespace sim {

// Replaces the object's text with a copy of length bytes of text; false (object unchanged)
// when the copy cannot be made.
bool assignCString(CString* str, const char* text, size_t length);

}  // namespace sim
}  // namespace tolvek

#endif
