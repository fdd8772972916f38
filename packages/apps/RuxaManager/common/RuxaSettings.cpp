#include "RuxaSettings.h"

namespace tolvek {

namespace {

// What the table must hold, checked as it compiles: a row in the wrong place, a key that is not
// its function's and field's, a name for a value the row does not take, or a reach that says
// other than the lock would make every front end wrong at once.

constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr const char* functionWord(RuxaFunction func) {
    return func == TA ? "ta" : func == FD ? "fd" : func == DIS ? "dis" : "od";
}

// FUNC.FIELD.
constexpr bool keyIsFunctionAndField(const RuxaSetting& s) {
    const char* word = functionWord(s.func);
    const char* key = s.key;
    while (*word != '\0') {
        if (*key++ != *word++) {
            return false;
        }
    }
    return *key == '.' && sameText(key + 1, s.field);
}

// Words that a JSON string, a roff line and a shell word carry as they are.
constexpr bool plainWords(const char* text) {
    for (; *text != '\0'; ++text) {
        const char c = *text;
        if (c < ' ' || c > '~' || c == '"' || c == '\\' || c == '`' || c == '$') {
            return false;
        }
    }
    return true;
}

constexpr bool endsWithStop(const char* text) {
    const char* end = text;
    while (*end != '\0') {
        ++end;
    }
    return end != text && end[-1] == '.';
}

constexpr bool isAllowed(const RuxaSetting& s, int64_t v) {
    return v >= s.low && v <= s.high && v != s.excluded;
}

// A choice names every value it takes, in value order; a switch is 0 or 1, both named; a number
// names none.
constexpr bool namesFit(const RuxaSetting& s) {
    if (s.kind == RuxaValueKind::Number) {
        return s.choices == nullptr && s.choiceCount == 0;
    }
    if (s.choiceCount == 0 || (s.kind == RuxaValueKind::Switch && (s.low != 0 || s.high != 1))) {
        return false;
    }
    int64_t named = 0;
    for (uint8_t i = 0; i < s.choiceCount; ++i) {
        const RuxaChoice& c = s.choices[i];
        if (!isAllowed(s, c.value) || (i > 0 && c.value <= s.choices[i - 1].value) ||
            c.name == nullptr || *c.name == '\0' || !plainWords(c.name)) {
            return false;
        }
        ++named;
    }
    int64_t allowed = 0;
    for (int64_t v = s.low; v <= s.high; ++v) {
        allowed += isAllowed(s, v) ? 1 : 0;
    }
    return named == allowed;
}

constexpr bool lockFitsReach(const RuxaSetting& s) {
    switch (s.reach) {
        case RuxaReach::Running:
            return s.lock == RuxaLock::UnlessRunning && s.fileKey == nullptr;
        case RuxaReach::LiveOnly:
            return s.lock == RuxaLock::UnlessOpen && s.fileKey != nullptr;
        case RuxaReach::StoppedOnly:
            return s.lock == RuxaLock::UnlessStopped && s.fileKey != nullptr;
        case RuxaReach::LiveAndFile:
        case RuxaReach::FileOnly:
            return (s.lock == RuxaLock::None || s.lock == RuxaLock::UnlessTriggerAlarm) &&
                   s.fileKey != nullptr;
    }
    return false;
}

constexpr bool rowsInTheirPlaces() {
    for (size_t i = 0; i < RUXA_SETTING_COUNT; ++i) {
        if (kRuxaSettings[i].id != i) {
            return false;
        }
    }
    return true;
}

constexpr bool rowsWellFormed() {
    for (const RuxaSetting& s : kRuxaSettings) {
        if (!keyIsFunctionAndField(s) || !namesFit(s) || !lockFitsReach(s) ||
            !plainWords(s.label) || *s.label == '\0' || sameText(s.label, s.field) ||
            !plainWords(s.unit) || !plainWords(s.description) || !endsWithStop(s.description) ||
            s.low > s.high ||
            (s.excluded != kRuxaNoExcludedValue && !(s.excluded > s.low && s.excluded < s.high))) {
            return false;
        }
    }
    return true;
}

constexpr bool lettersOnce() {
    for (size_t i = 0; i < RUXA_SETTING_COUNT; ++i) {
        for (size_t j = i + 1; j < RUXA_SETTING_COUNT; ++j) {
            if (kRuxaSettings[i].letter != 0 &&
                kRuxaSettings[i].letter == kRuxaSettings[j].letter) {
                return false;
            }
        }
    }
    return true;
}

// A function's rows stand together: show lists them in table order under their function.
constexpr bool functionsTogether() {
    for (size_t i = 1; i < RUXA_SETTING_COUNT; ++i) {
        if (kRuxaSettings[i].func == kRuxaSettings[i - 1].func) {
            continue;
        }
        for (size_t j = 0; j < i; ++j) {
            if (kRuxaSettings[j].func == kRuxaSettings[i].func) {
                return false;
            }
        }
    }
    return true;
}

static_assert(rowsInTheirPlaces(), "a row of kRuxaSettings is not at the place its id names");
static_assert(rowsWellFormed(), "a row of kRuxaSettings contradicts itself");
static_assert(lettersOnce(), "two rows of kRuxaSettings take the same option letter");
static_assert(functionsTogether(), "the rows of a function of kRuxaSettings are not together");

}  // namespace

bool ruxaSettingAllowedBy(const RuxaSetting& setting, const RuxaState& record) {
    return setting.lock != RuxaLock::UnlessTriggerAlarm ||
           record.ta.alarmMethod != RUXA_TA_LEVEL_ALARM;
}

// False only for the OD alarm times when the record holds the OD_ALARMPERIOD_VIEWER_NON marker in
// place of a real count. The cast brings the marker to the field's unsigned type so both sides
// compare alike. As above, the row is matched by address.
bool ruxaSettingHasValue(const RuxaSetting& setting, const RuxaState& record) {
    return &setting != &ruxaSetting(RUXA_SET_OD_ALARMTIMES) ||
           record.od.alarmTimes != static_cast<uint32_t>(OD_ALARMPERIOD_VIEWER_NON);
}

const char* ruxaFunctionKey(RuxaFunction func) {
    return functionWord(func);
}

std::string ruxaSettingKey(const RuxaSetting& setting) {
    return setting.key;
}

}  // namespace tolvek
