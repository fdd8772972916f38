// The analytics engine: answers from the script, keeps the live records of open functions.
#include <stdlib.h>
#include <string.h>

#include "Ruxa.h"
#include "TraceScript.h"

using traceplat::Line;

// An engine instance; the list of live ones lets a stale or foreign handle be refused rather
// than read.
struct Ruxa {
    // Stands for the instance in the trace, in place of its address.
    uint32_t number;
    Ruxa* next;
};

namespace {

// Newest first. Ruxa_CreateInstance adds at the head and Ruxa_ReleaseInstance unlinks.
Ruxa* gInstances = nullptr;
// Counts instances ever made and never goes down, so a number is not reused: create, release,
// create gives #1 and then #2.
uint32_t gInstanceCount = 0;

// Compares addresses without reading through the handle, so a handle that is already freed can be
// asked about.
bool isInstance(const Ruxa* handle) {
    for (const Ruxa* r = gInstances; r; r = r->next) {
        if (r == handle) {
            return true;
        }
    }
    return false;
}

// The number is read only once the handle is found in the list; an unlisted one shows as "#?".
Line& instance(Line& line, RuxaHandle handle) {
    if (!handle) {
        return line.text(" null");
    }
    return isInstance(handle) ? line.printf(" #%u", handle->number) : line.text(" #?");
}

// A function without a name is shown by its number, so a refused call can still be recognised in
// the trace.
Line& function(Line& line, int32_t func) {
    const char* name = traceplat::functionName(func);
    return name ? line.printf(" %s", name) : line.printf(" %d", func);
}

// The calls without arguments that only answer.
retval_t plainCall(const char* name) {
    retval_t code = RV_OK;
    // Changes code only when a failure is to be injected. The return value can be ignored because
    // there is no further work to skip.
    traceplat::injectedFailure(name, nullptr, &code);
    Line line;
    line.text(name).code(code);
    traceplat::trace(line);
    return code;
}

// Refuses what no engine could act on; 0 when the call may go on.
retval_t checkState(RuxaHandle handle, const RuxaState* state) {
    // The null tests must precede the read of state->func. A call with both an unknown function
    // and an unlisted handle gets RV_INVALID_PARAM, since this test comes first.
    if (!handle || !state || !traceplat::functionName(state->func)) {
        return RV_INVALID_PARAM;
    }
    return isInstance(handle) ? RV_OK : RV_INVALID_OBJECT;
}

}  // namespace

extern "C" {

retval_t Ruxa_Boot(const char* firmwarePath, const char* configPath) {
    retval_t code = RV_OK;
    traceplat::injectedFailure("Ruxa_Boot", nullptr, &code);
    Line line;
    // Both paths are only traced; neither file is opened here.
    line.text("Ruxa_Boot ").quoted(firmwarePath).text(" ").quoted(configPath).code(code);
    traceplat::trace(line);
    return code;
}

retval_t Ruxa_Shutdown(void) {
    return plainCall("Ruxa_Shutdown");
}

retval_t Ruxa_OpenDis(void) {
    return plainCall("Ruxa_OpenDis");
}

retval_t Ruxa_CloseDis(void) {
    return plainCall("Ruxa_CloseDis");
}

retval_t Ruxa_CreateInstance(RuxaHandle* handle) {
    retval_t code = RV_OK;
    Ruxa* made = nullptr;
    if (!handle) {
        code = RV_INVALID_PARAM;
    } else if (!traceplat::injectedFailure("Ruxa_CreateInstance", nullptr, &code)) {
        made = static_cast<Ruxa*>(malloc(sizeof(Ruxa)));
        if (!made) {
            code = RV_OUT_OF_MEMORY;
        } else {
            made->number = ++gInstanceCount;
            made->next = gInstances;
            gInstances = made;
            *handle = made;
        }
    }
    Line line;
    line.text("Ruxa_CreateInstance").code(code);
    // Only a successful call has a number to show.
    if (made) {
        line.printf(" #%u", made->number);
    }
    traceplat::trace(line);
    return code;
}

retval_t Ruxa_ReleaseInstance(RuxaHandle handle) {
    retval_t code = RV_OK;
    Line line;
    line.text("Ruxa_ReleaseInstance");
    // Must come before the free below, because it reads the instance's number.
    instance(line, handle);
    if (!handle) {
        code = RV_INVALID_PARAM;
    } else if (!isInstance(handle)) {
        code = RV_INVALID_OBJECT;
    } else {
        traceplat::injectedFailure("Ruxa_ReleaseInstance", nullptr, &code);
        // Freed even when the answer is a failure: the caller releases each instance once.
        for (Ruxa** r = &gInstances; *r; r = &(*r)->next) {
            // r points at the link rather than the node, so the head and a later node are unlinked
            // in the same way.
            if (*r == handle) {
                *r = handle->next;
                break;
            }
        }
        free(handle);
    }
    traceplat::trace(line);
    return code;
}

retval_t Ruxa_GetState(RuxaHandle handle, RuxaState* state) {
    Line line;
    line.text("Ruxa_GetState");
    instance(line, handle);
    if (state) {
        function(line, state->func);
    } else {
        line.text(" null");
    }
    retval_t code = checkState(handle, state);
    // checkState comes first: it proves that state can be read and that its function has a name to
    // look up and a valid entry to use below.
    if (code == RV_OK &&
        !traceplat::injectedFailure("Ruxa_GetState", traceplat::functionName(state->func), &code)) {
        traceplat::Script& s = traceplat::script();
        if (s.running[state->func]) {
            // The member for func starts at the same place for every function.
            memcpy(&state->od, traceplat::liveRecord(s, state->func),
                   traceplat::recordSize(state->func));
        } else {
            // For a function that is not running the script chooses the answer, and the caller's
            // record is left as it was.
            code = s.closedAnswer;
        }
    }
    line.code(code);
    // After a failure the record holds only what the caller put there, so it is not traced.
    if (code == RV_OK) {
        line.fields(state->func, &state->od);
    }
    traceplat::trace(line);
    return code;
}

retval_t Ruxa_SetState(RuxaHandle handle, RuxaState* state) {
    Line line;
    line.text("Ruxa_SetState");
    instance(line, handle);
    retval_t code = checkState(handle, state);
    if (state) {
        // Traced before the outcome is acted on, so a refused call also shows what it was given.
        function(line, state->func);
        // The data behind the addresses is valid only now, so it is hashed now.
        line.fields(state->func, &state->od);
    } else {
        line.text(" null");
    }
    if (code == RV_OK &&
        !traceplat::injectedFailure("Ruxa_SetState", traceplat::functionName(state->func), &code)) {
        traceplat::Script& s = traceplat::script();
        if (s.running[state->func]) {
            void* live = traceplat::liveRecord(s, state->func);
            memcpy(live, &state->od, traceplat::recordSize(state->func));
            // The live record outlasts this call but the caller's data need not, so the addresses
            // are cleared from the copy and the caller's own record keeps them.
            traceplat::clearAddresses(state->func, live);
        } else {
            // A fixed answer, unlike Ruxa_GetState, which takes the one for a closed function from
            // the script.
            code = RV_NOT_INITIALIZED;
        }
    }
    line.code(code);
    traceplat::trace(line);
    return code;
}

retval_t Ruxa_SetODFDCommonMask(uint32_t maskValue, const char* maskFilePath) {
    retval_t code = RV_OK;
    traceplat::injectedFailure("Ruxa_SetODFDCommonMask", nullptr, &code);
    Line line;
    // The mask and its path are only traced; nothing is kept for later calls.
    line.printf("Ruxa_SetODFDCommonMask %u ", maskValue).quoted(maskFilePath).code(code);
    traceplat::trace(line);
    return code;
}

retval_t Ruxa_ClearODFDCommonMask(void) {
    return plainCall("Ruxa_ClearODFDCommonMask");
}

}  // extern "C"
