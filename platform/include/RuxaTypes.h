// Records and enumerations exchanged with the analytics engine library. The layout is a
// binary interface with that library: field order, widths and padding must not change.
#ifndef TOLVEK_RUXA_TYPES_H
#define TOLVEK_RUXA_TYPES_H

#include <stddef.h>
#include <stdint.h>

// Every enumeration is 32 bits wide with a fixed underlying type, so that a value outside
// its enumerators (read from a file or reported by the engine) is still well defined.
enum RuxaFunction : int32_t { OD = 0, FD = 1, TA = 2, DIS = 3 };

// Consecutive codes, not bits, so they must not be combined: VMSK_MASK | VMSK_DETECT is 3, which
// is VVMF.
enum RuxaMaskType : int32_t {
    MADA = 0,
    VMSK_MASK = 1,
    VMSK_DETECT = 2,
    VVMF = 3,
    VDED = 4,
    VWND = 5,
};

enum RuxaResolution : int32_t { RUXA_RES_LOW = 0, RUXA_RES_MIDDLE = 1, RUXA_RES_HI = 2 };

// Built from bits: 1 for DO, 2 for SO and 4 for the alarm, so OD_OUTPUT_DO_SO_WITH_ALARM is 1 + 2
// + 4 = 7. The alarm bit has no enumerator of its own, and neither does 0.
enum RuxaOdOutputFlag : int32_t {
    OD_OUTPUT_DO = 1,
    OD_OUTPUT_SO = 2,
    OD_OUTPUT_DO_SO = 3,
    OD_OUTPUT_DO_WITH_ALARM = 5,
    OD_OUTPUT_SO_WITH_ALARM = 6,
    OD_OUTPUT_DO_SO_WITH_ALARM = 7,
};

// The values are codes, not degrees: PLUS_90_DEGREE is stored as 2.
enum RuxaFdDetectAngle : int32_t { ZERO_DEGREE = 0, MINUS_90_DEGREE = 1, PLUS_90_DEGREE = 2 };

enum RuxaTaAlarmMethod : int32_t { RUXA_TA_LEVEL_ALARM = 0, RUXA_TA_TRIGGER_ALARM = 1 };

// Six 32-bit fields (24 bytes) and eighteen 16-bit ones (36 bytes) come before the first address,
// so offsets below 60 do not depend on the pointer size. A new field among them would shift
// everything after it.
typedef struct RuxaOdState {
    RuxaOdOutputFlag output;
    RuxaResolution res;
    uint32_t interval;
    uint32_t diffImgNum;
    uint32_t alarmTimes;
    uint32_t scalingMode;
    uint16_t doMaxSizeX, doMaxSizeY;
    uint16_t doMinSizeX, doMinSizeY;
    uint16_t soMaxSizeX, soMaxSizeY;
    uint16_t soMinSizeX, soMinSizeY;
    uint16_t objMaxSizeX, objMaxSizeY;
    uint16_t objMinSizeX, objMinSizeY;
    uint16_t cropTopX, cropTopY;
    uint16_t cropSizeX, cropSizeY;
    uint16_t scaleSizeX, scaleSizeY;
    // Each address is followed by its size. Copying the record copies the pointer and not the
    // bytes behind it, so the buffer must outlive each use of the copy.
    void* vmfAddr;
    uint32_t vmfSize;
    void* maskAddr;
    uint32_t maskSize;
    void* detAddr;
    uint32_t detSize;
} RuxaOdState;

// Mixed widths leave padding here: one byte after the three leading flags, and three each after
// threshRatio and enableSizeRestrict. Copying field by field leaves those bytes unset, so do not
// compare records with memcmp.
typedef struct RuxaFdState {
    bool verticalFlip;
    bool blindBandOn;
    bool alarmPartialDetection;
    uint32_t numFaceUpperLimiter;
    // One byte wide: a larger number wraps when stored, 300 becoming 44, so check the range before
    // assigning.
    uint8_t threshRatio;
    RuxaFdDetectAngle angle;
    bool enableSizeRestrict;
    uint32_t minSize;
    uint32_t maxSize;
    void* deadBandAddr;
    uint32_t deadBandSize;
    void* windAddr;
    uint32_t windSize;
} RuxaFdState;

// Eleven 32-bit fields with no padding and no address, hence 44 bytes whatever the pointer size.
typedef struct RuxaTaState {
    RuxaTaAlarmMethod alarmMethod;
    uint32_t deFocusAlarmTime;
    uint32_t gcRegionSens;
    uint32_t gcAreaRate;
    uint32_t gcWaitTime;
    uint32_t gcAlarmShape;
    uint32_t dfThresh;
    uint32_t dfPixelRate;
    uint32_t dfAreaRate;
    uint32_t dfRepeatTh;
    uint32_t dfAlarmShape;
} RuxaTaState;

// Five one-byte flags with an alignment of 1, so the size is 5 with no padding at the end. A wider
// field would change both.
typedef struct RuxaDisSuppressionState {
    bool suppressLocalMotion;
    bool suppressIlluminanceChange;
    bool suppressPlainBackground;
    bool suppressSlowMotion;
    bool suppressFrameDifference;
} RuxaDisSuppressionState;

typedef struct RuxaDisState {
    RuxaDisSuppressionState suppress;
} RuxaDisState;

// func tells which union member is meaningful. It must be set before the record is passed to
// Ruxa_GetState, which picks the member to fill by it.
typedef struct RuxaState {
    RuxaFunction func;
    // The members share the same storage, so writing one overwrites the others. With 8-byte
    // pointers the union is aligned to 8 and starts at offset 8 instead of 4.
    union {
        RuxaOdState od;
        RuxaFdState fd;
        RuxaTaState ta;
        RuxaDisState dis;
    };
} RuxaState;

// Offsets up to the first address field hold on every build.
static_assert(offsetof(RuxaOdState, res) == 4, "RuxaOdState layout");
// These checks stop the build when a field is inserted, widened or moved, rather than letting the
// engine read shifted values.
static_assert(offsetof(RuxaOdState, interval) == 8, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, diffImgNum) == 12, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, alarmTimes) == 16, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, scalingMode) == 20, "RuxaOdState layout");
// The 16-bit fields start here, after 6 * 4 = 24 bytes, and then advance by 2.
static_assert(offsetof(RuxaOdState, doMaxSizeX) == 24, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, doMaxSizeY) == 26, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, doMinSizeX) == 28, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, doMinSizeY) == 30, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, soMaxSizeX) == 32, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, soMaxSizeY) == 34, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, soMinSizeX) == 36, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, soMinSizeY) == 38, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, objMaxSizeX) == 40, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, objMaxSizeY) == 42, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, objMinSizeX) == 44, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, objMinSizeY) == 46, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, cropTopX) == 48, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, cropTopY) == 50, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, cropSizeX) == 52, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, cropSizeY) == 54, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, scaleSizeX) == 56, "RuxaOdState layout");
// The last scalar ends at 60. That is a multiple of 4 but not of 8, so 64-bit builds pad to 64
// before vmfAddr.
static_assert(offsetof(RuxaOdState, scaleSizeY) == 58, "RuxaOdState layout");
static_assert(offsetof(RuxaFdState, blindBandOn) == 1, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, alarmPartialDetection) == 2, "RuxaFdState layout");
// Offset 4, not 3, since a 32-bit field must be aligned.
static_assert(offsetof(RuxaFdState, numFaceUpperLimiter) == 4, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, threshRatio) == 8, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, angle) == 12, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, enableSizeRestrict) == 16, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, minSize) == 20, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, maxSize) == 24, "RuxaFdState layout");
// With no pointer in the record, its whole size can be checked on every build.
static_assert(sizeof(RuxaTaState) == 44, "RuxaTaState layout");
static_assert(offsetof(RuxaTaState, dfAlarmShape) == 40, "RuxaTaState layout");
static_assert(sizeof(RuxaDisSuppressionState) == 5, "RuxaDisSuppressionState layout");
static_assert(sizeof(RuxaDisState) == 5, "RuxaDisState layout");
// The language does not promise a one-byte bool, and the flag offsets above depend on it.
static_assert(sizeof(bool) == 1 && sizeof(RuxaFunction) == 4, "RuxaState layout");

#if UINTPTR_MAX == 0xFFFFFFFFu
// The engine library of the 32-bit camera expects exactly this layout.
static_assert(offsetof(RuxaOdState, vmfAddr) == 60, "RuxaOdState layout");
// A 32-bit address takes 4 bytes, so the size follows at 60 + 4.
static_assert(offsetof(RuxaOdState, vmfSize) == 64, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, maskAddr) == 68, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, maskSize) == 72, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, detAddr) == 76, "RuxaOdState layout");
static_assert(offsetof(RuxaOdState, detSize) == 80, "RuxaOdState layout");
static_assert(sizeof(RuxaOdState) == 84, "RuxaOdState layout");
// maxSize ends at 24 + 4 = 28, already aligned for a 4-byte address.
static_assert(offsetof(RuxaFdState, deadBandAddr) == 28, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, deadBandSize) == 32, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, windAddr) == 36, "RuxaFdState layout");
static_assert(offsetof(RuxaFdState, windSize) == 40, "RuxaFdState layout");
static_assert(sizeof(RuxaFdState) == 44, "RuxaFdState layout");
static_assert(offsetof(RuxaState, od) == 4, "RuxaState layout");
// The 4 bytes of func plus the largest member, RuxaOdState at 84. Growth in FD or TA, both 44,
// would not show here, hence their own size checks.
static_assert(sizeof(RuxaState) == 88, "RuxaState layout");
#endif

#endif
