// The analytics engine API on the simulated camera. The coprocessor's state is shared by all
// processes of a root (EngineSim.h); instances belong to the process that created them.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <vector>

#include "CameraPath.h"
#include "EngineSim.h"
#include "Fault.h"
#include "Ruxa.h"
#include "SimEngineEvents.h"

struct Ruxa {
    int32_t func = -1;  // the function of the first record given to the instance
    size_t createdEvent = 0;
    unsigned eventGeneration = 0;
};

namespace tolvek {
namespace sim {

namespace {

// The live instances of this process and their history. Instances still held at exit are freed
// with the registry.
struct Registry {
    std::vector<std::unique_ptr<Ruxa>> live;
    std::vector<InstanceEvent> events;
    unsigned generation = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::vector<std::unique_ptr<Ruxa>>::iterator findInstance(RuxaHandle handle) {
    Registry& r = registry();
    for (auto it = r.live.begin(); it != r.live.end(); ++it) {
        if (it->get() == handle) {
            return it;
        }
    }
    return r.live.end();
}

// A handle this process created and has not released; remembers the function it serves.
// RV_OK, or the refusal for a foreign handle or a record of another function.
retval_t useInstance(RuxaHandle handle, int32_t func) {
    if (findInstance(handle) == registry().live.end()) {
        return RV_INVALID_OBJECT;
    }
    if (handle->func < 0) {
        handle->func = func;
        Registry& r = registry();
        if (handle->eventGeneration == r.generation && handle->createdEvent < r.events.size()) {
            r.events[handle->createdEvent].func = func;
        }
    } else if (handle->func != func) {
        return RV_INVALID_OPERATION;  // one instance serves one function
    }
    return RV_OK;
}

bool injected(const char* call, retval_t* code) {
    return injectedFailure(call, nullptr, nullptr, code);
}

// A camera path that names a regular, non-empty file.
bool usableFile(const char* cameraPath) {
    LocalPath local(cameraPath);
    struct stat st;
    return local.c_str() != nullptr && stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size > 0;
}

bool readableFile(const char* cameraPath) {
    LocalPath local(cameraPath);
    struct stat st;
    return local.c_str() != nullptr && stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(local.c_str(), R_OK) == 0;
}

bool oneLine(const char* text) {
    return strchr(text, '\n') == nullptr;
}

}  // namespace

const std::vector<InstanceEvent>& instanceEvents() {
    return registry().events;
}

void clearInstanceEvents() {
    Registry& r = registry();
    r.events.clear();
    ++r.generation;
}

retval_t bootEngine(const char* firmwarePath, const char* configPath) {
    if (firmwarePath == nullptr || configPath == nullptr || !oneLine(firmwarePath) ||
        !oneLine(configPath)) {
        return RV_INVALID_PARAM;
    }
    return changeEngineState([&](EngineState& st) {
        if (st.booted) {
            return RV_INVALID_OPERATION;
        }
        if (!usableFile(firmwarePath) || !usableFile(configPath)) {
            return RV_NOT_FOUND;
        }
        st.booted = true;
        st.firmware = firmwarePath;
        st.config = configPath;
        return RV_OK;
    });
}

retval_t shutdownEngine() {
    return changeEngineState([](EngineState& st) {
        if (!st.booted) {
            return RV_NOT_INITIALIZED;
        }
        st = EngineState();  // DIS, every function and the common mask go with the coprocessor
        return RV_OK;
    });
}

}  // namespace sim
}  // namespace tolvek

using namespace tolvek::sim;

extern "C" {

retval_t Ruxa_Boot(const char* firmwarePath, const char* configPath) {
    retval_t code;
    if (injected("Ruxa_Boot", &code)) {
        return code;
    }
    return bootEngine(firmwarePath, configPath);
}

retval_t Ruxa_Shutdown(void) {
    retval_t code;
    if (injected("Ruxa_Shutdown", &code)) {
        return code;
    }
    return shutdownEngine();
}

retval_t Ruxa_OpenDis(void) {
    retval_t code;
    if (injected("Ruxa_OpenDis", &code)) {
        return code;
    }
    return changeEngineState([](EngineState& st) {
        if (!st.booted) {
            return RV_NOT_INITIALIZED;
        }
        st.stop(DIS);
        st.running[DIS] = true;
        RuxaDisSuppressionState& s = st.record[DIS].dis.suppress;
        s.suppressLocalMotion = s.suppressIlluminanceChange = s.suppressPlainBackground =
            s.suppressSlowMotion = s.suppressFrameDifference = true;
        return RV_OK;
    });
}

retval_t Ruxa_CloseDis(void) {
    retval_t code;
    if (injected("Ruxa_CloseDis", &code)) {
        return code;
    }
    return changeEngineState([](EngineState& st) {
        if (!st.booted) {
            return RV_NOT_INITIALIZED;
        }
        if (!st.running[DIS]) {
            return RV_DIS_NOT_OPEN;
        }
        st.stop(DIS);
        return RV_OK;
    });
}

retval_t Ruxa_CreateInstance(RuxaHandle* handle) {
    retval_t code;
    if (injected("Ruxa_CreateInstance", &code)) {
        return code;
    }
    if (handle == nullptr) {
        return RV_INVALID_PARAM;
    }
    std::unique_ptr<Ruxa> instance(new (std::nothrow) Ruxa);
    if (!instance) {
        return RV_OUT_OF_MEMORY;
    }
    Registry& r = registry();
    instance->createdEvent = r.events.size();
    instance->eventGeneration = r.generation;
    r.events.push_back(InstanceEvent{true, -1});
    *handle = instance.get();
    r.live.push_back(std::move(instance));
    return RV_OK;
}

retval_t Ruxa_ReleaseInstance(RuxaHandle handle) {
    retval_t code;
    if (injected("Ruxa_ReleaseInstance", &code)) {
        return code;  // the instance stays; it is freed at exit
    }
    if (handle == nullptr) {
        return RV_INVALID_PARAM;
    }
    auto it = findInstance(handle);
    if (it == registry().live.end()) {
        return RV_INVALID_OBJECT;  // never created here, or released already
    }
    registry().events.push_back(InstanceEvent{false, handle->func});
    registry().live.erase(it);
    return RV_OK;
}

retval_t Ruxa_GetState(RuxaHandle handle, RuxaState* state) {
    retval_t code;
    const char* selector = state != nullptr ? functionName(state->func) : nullptr;
    if (injectedFailure("Ruxa_GetState", selector, nullptr, &code)) {
        return code;
    }
    if (handle == nullptr || state == nullptr || selector == nullptr) {
        return RV_INVALID_PARAM;
    }
    int32_t f = state->func;
    retval_t rv = useInstance(handle, f);
    if (rv != RV_OK) {
        return rv;
    }
    // Under the engine's lock, as the engine answers one request at a time: a function that is
    // starting (its setting file read, its record not yet taken) is answered once it has started.
    EngineLock lock;
    if (!lock.locked()) {
        return RV_IO_ERROR;
    }
    EngineState st;
    rv = readEngineState(&st);
    if (rv != RV_OK) {
        return rv;
    }
    if (!st.running[f]) {
        return closedFunctionAnswer();  // the engine promises only a non-zero code here
    }
    RuxaState& live = st.record[f];
    if (f == OD) {
        live.od.scalingMode = 0xFFFFFFFFu;  // the viewer owns scaling while it streams OD
    }
    switch (f) {
        case OD:
            state->od = live.od;
            break;
        case FD:
            state->fd = live.fd;
            break;
        case TA:
            state->ta = live.ta;
            break;
        default:
            state->dis = live.dis;
            break;
    }
    return RV_OK;
}

retval_t Ruxa_SetState(RuxaHandle handle, RuxaState* state) {
    retval_t code;
    const char* selector = state != nullptr ? functionName(state->func) : nullptr;
    if (injectedFailure("Ruxa_SetState", selector, nullptr, &code)) {
        return code;
    }
    if (handle == nullptr || state == nullptr || selector == nullptr) {
        return RV_INVALID_PARAM;
    }
    int32_t f = state->func;
    retval_t rv = useInstance(handle, f);
    if (rv != RV_OK) {
        return rv;
    }
    return changeEngineState([&](EngineState& st) {
        if (!st.running[f]) {
            return RV_NOT_INITIALIZED;
        }
        return st.take(*state);
    });
}

retval_t Ruxa_SetODFDCommonMask(uint32_t maskValue, const char* maskFilePath) {
    retval_t code;
    if (injected("Ruxa_SetODFDCommonMask", &code)) {
        return code;
    }
    return changeEngineState([&](EngineState& st) {
        if (!st.booted) {
            return RV_NOT_INITIALIZED;
        }
        if (maskValue > 255 || maskFilePath == nullptr || !oneLine(maskFilePath)) {
            return RV_INVALID_PARAM;
        }
        if (!readableFile(maskFilePath)) {
            return RV_NOT_FOUND;
        }
        st.commonMaskValue = maskValue;
        st.commonMaskFile = maskFilePath;
        return RV_OK;
    });
}

retval_t Ruxa_ClearODFDCommonMask(void) {
    retval_t code;
    if (injected("Ruxa_ClearODFDCommonMask", &code)) {
        return code;
    }
    return changeEngineState([](EngineState& st) {
        if (!st.booted) {
            return RV_NOT_INITIALIZED;
        }
        st.commonMaskFile.clear();
        return RV_OK;
    });
}

}  // extern "C"
