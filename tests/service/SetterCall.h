// Calls one setter of a fresh service object, as one run of ruxactl does, and keeps its outcome.
#ifndef RUXA_TEST_SETTER_CALL_H
#define RUXA_TEST_SETTER_CALL_H

#include <functional>
#include <string>

#include "RuxaApp.h"

namespace ruxatest {

const std::string kOutOfRange =
    " error, the input value is out of range, please refer to help information!";

using Setter = std::function<retval_t(tolvek::RuxaApp&, int64_t, tolvek::String&)>;

struct Outcome {
    retval_t code;
    std::string text;
};

inline Outcome call(const Setter& setter, int64_t value) {
    tolvek::RuxaApp app;  // one object per request, as ruxactl makes it
    tolvek::String retInfo;
    retval_t code = setter(app, value, retInfo);
    return {code, retInfo.c_str()};
}

}  // namespace ruxatest

#endif
