// The system parameter store: values in the shared parameter areas, whole-area transfers,
// parameter files, and the show and edit operations over areas and files.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "CameraPath.h"
#include "FileReplacer.h"
#include "FullIo.h"
#include "LockFile.h"
#include "RegularFile.h"
#include "sl_prm_local.h"

// Fields are copied byte for byte between the areas and 32-bit values.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the parameter areas are little-endian");
static_assert(sizeof(SYSL_PRM_PID) == 4, "ids are 32-bit");
static_assert(sizeof(SYSL_PRM_HEADER) == 128, "header size");
static_assert(offsetof(SYSL_PRM_HEADER, date) == 16 && offsetof(SYSL_PRM_HEADER, phyadr) == 80 &&
                  offsetof(SYSL_PRM_HEADER, size) == 84,
              "header layout");
static_assert(sizeof(SYSL_PRM_RECORDPAIR) == 8, "pair size");
static_assert(sizeof(SYSL_PRM_CAMFW_PARAM) == SYSL_PRM_CAMFW_SIZE, "camera area size");
static_assert(sizeof(SYSL_PRM_COREFW_PARAM) == SYSL_PRM_COREFW_SIZE, "core area size");
static_assert(offsetof(SYSL_PRM_CAMFW_PARAM, vram_bandwidth) == 12 &&
                  offsetof(SYSL_PRM_CAMFW_PARAM, ssp_timer) == 18 &&
                  offsetof(SYSL_PRM_CAMFW_PARAM, postcap_c) == 29,
              "camera area layout");
static_assert(offsetof(SYSL_PRM_COREFW_PARAM, assertinfo) == 16 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, version) == 32 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, ddr0_size) == 68 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, log_trace) == 96 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, uart_ssp_sel) == 128 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, cam_ssp) == 132 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, vout_format) == 160 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, startup) == 172 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, stabi_min_factor) == 190 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, buffers) == 224 &&
                  offsetof(SYSL_PRM_COREFW_PARAM, cpu3_boot_timeout) == 512,
              "core area layout");

const char* const fourCC_COPA = "COPA";
const char* const fourCC_CAPA = "CAPA";

const char* const nsp_strerror[NSP_STRERROR_COUNT] = {
    "no error",         "NULL pointer passed", "shared memory error", "Linux system error",
    "open file error",  "wrong file",          "file write error",    "record not found",
    "read only record", "unknown keyword",     "exclusive keywords",  "invalid format string",
};

namespace {

// Where a parameter sits in its area: byte offset, width in bytes (0 for the VERSION text), and
// for the flag parameters the one bit of a 32-bit word that they own.
struct Field {
    uint16_t offset;
    uint8_t width;
    uint8_t bit;
};

constexpr Field kCamFields[] = {
    {0, 1, 0},  {1, 1, 0},  {2, 1, 0},  {3, 1, 0},  {4, 1, 0},  {5, 1, 0},  {6, 1, 0},
    {7, 1, 0},  {8, 1, 0},  {9, 1, 0},  {10, 1, 0}, {11, 1, 0}, {12, 4, 0}, {16, 1, 0},
    {17, 1, 0}, {18, 2, 0}, {20, 1, 0}, {21, 1, 0}, {22, 1, 0}, {23, 1, 0}, {24, 1, 0},
    {25, 1, 0}, {26, 1, 0}, {27, 1, 0}, {28, 1, 0}, {29, 1, 0},
};
static_assert(sizeof kCamFields / sizeof kCamFields[0] ==
                  SYSL_PRM_PID_CAMERA_END - SYSL_PRM_PID_CAMERA_START + 1,
              "one field per camera id");

// Core ids 27 to 69; 70 to 127 are consecutive words from offset 224, 128 is at 512.
constexpr Field kCoreFields[] = {
    {0, 4, 0},   {4, 4, 0},   {8, 4, 0},   {16, 4, 0},  {32, 0, 0},  {64, 1, 0},  {68, 4, 0},
    {72, 4, 0},  {76, 4, 0},  {80, 4, 0},  {96, 4, 1},  {96, 4, 2},  {100, 4, 0}, {104, 4, 0},
    {108, 4, 0}, {112, 4, 0}, {128, 1, 0}, {129, 1, 0}, {130, 1, 0}, {131, 1, 0}, {132, 4, 0},
    {136, 1, 0}, {160, 1, 0}, {161, 1, 0}, {162, 1, 0}, {163, 1, 0}, {164, 4, 0}, {168, 1, 0},
    {169, 1, 0}, {170, 1, 0}, {172, 4, 1}, {172, 4, 2}, {172, 4, 4}, {176, 4, 0}, {180, 4, 0},
    {184, 4, 0}, {188, 1, 0}, {189, 1, 0}, {190, 2, 0}, {192, 1, 0}, {193, 1, 0}, {194, 1, 0},
    {195, 1, 0},
};
constexpr int kFirstBufferPid = SYSL_PRM_PID_RAWIMG0_ADR;
constexpr int kLastBufferPid = SYSL_PRM_PID_CAMINFO_SIZE;
static_assert(sizeof kCoreFields / sizeof kCoreFields[0] ==
                  kFirstBufferPid - SYSL_PRM_PID_COREFW_START,
              "one field per core id below the buffer words");

bool camField(SYSL_PRM_PID pid, Field* field) {
    uint32_t index = static_cast<uint32_t>(pid) - SYSL_PRM_PID_CAMERA_START;
    if (index >= sizeof kCamFields / sizeof kCamFields[0]) {
        return false;
    }
    *field = kCamFields[index];
    return true;
}

bool coreField(SYSL_PRM_PID pid, Field* field) {
    int id = pid;
    if (id >= SYSL_PRM_PID_COREFW_START && id < kFirstBufferPid) {
        *field = kCoreFields[id - SYSL_PRM_PID_COREFW_START];
    } else if (id >= kFirstBufferPid && id <= kLastBufferPid) {
        *field = Field{static_cast<uint16_t>(224 + 4 * (id - kFirstBufferPid)), 4, 0};
    } else if (id == SYSL_PRM_PID_CPU3_BOOT_TIMEOUT) {
        *field = Field{512, 4, 0};
    } else {
        return false;
    }
    return true;
}

uint32_t readField(const void* area, Field field) {
    uint32_t value = 0;
    memcpy(&value, static_cast<const unsigned char*>(area) + field.offset, field.width);
    return field.bit != 0 ? (value & field.bit) : value;
}

void writeField(void* area, Field field, uint32_t value) {
    unsigned char* at = static_cast<unsigned char*>(area) + field.offset;
    if (field.bit != 0) {
        uint32_t word = 0;
        memcpy(&word, at, sizeof word);
        value = (word & ~uint32_t{field.bit}) | (value & field.bit);
    }
    memcpy(at, &value, field.width);  // the low bytes of a little-endian value
}

// An error code written to RESPONSECODE (any of bits 8 to 16) marks the whole word as an error
// word: the upper 12 bits all set.
uint32_t responseCodeWord(uint32_t value) {
    return (value & 0x0001FF00u) != 0 ? ((value & 0x000FFFFFu) | 0xFFF00000u) : value;
}

void initHeader(SYSL_PRM_HEADER* ph, const char* fourcc, uint32_t phyadr, uint32_t size) {
    memset(ph, 0, sizeof *ph);
    memcpy(ph->fourcc, fourcc, sizeof ph->fourcc);
    ph->phyadr = phyadr;
    ph->size = size;
}

bool isCode(const SYSL_PRM_HEADER& ph, const char* fourcc) {
    return memcmp(ph.fourcc, fourcc, sizeof ph.fourcc) == 0;
}

// Payload bytes of a parameter file of this header's kind; 0 for an unknown code.
uint32_t areaSizeOf(const SYSL_PRM_HEADER& ph) {
    if (isCode(ph, fourCC_CAPA)) {
        return SYSL_PRM_CAMFW_SIZE;
    }
    if (isCode(ph, fourCC_COPA)) {
        return SYSL_PRM_COREFW_SIZE;
    }
    return 0;
}

// Room for either area as loaded from memory or from a file.
union AreaBuffer {
    SYSL_PRM_CAMFW_PARAM cam;
    SYSL_PRM_COREFW_PARAM core;
    unsigned char bytes[SYSL_PRM_CAMFW_SIZE];
};

// Copies the first `length` bytes of an area (at most the whole area) between shared memory and
// a local buffer.
int transfer(const SYSL_PRM_HEADER* ph, void* local, bool toMemory, uint32_t length) {
    NSP_REQUIRE(ph != nullptr);
    NSP_REQUIRE(local != nullptr);
    NSP_REQUIRE(length <= ph->size);
    if (sysparam_map_open() < 0) {
        return SYSL_PRM_E_SHMEM;
    }
    void* map = sysparam_map_mmap(ph->phyadr, length);
    if (map == nullptr) {
        sysparam_map_close();
        return SYSL_PRM_E_SHMEM;
    }
    if (toMemory) {
        sysparam_map_write(map, local, 0, length);
    } else {
        sysparam_map_read(map, local, 0, length);
    }
    if (sysparam_map_unmmap(map, length) < 0) {
        sysparam_map_close();
        return SYSL_PRM_E_SHMEM;
    }
    return sysparam_map_close() < 0 ? SYSL_PRM_E_SHMEM : SYSL_PRM_OK;
}

// The bytes of each area that hold parameters; a single value is read from these alone, since
// the tool reads the frame rate several times per run and the camera area is 32 KiB.
constexpr uint32_t kCamParamBytes = offsetof(SYSL_PRM_CAMFW_PARAM, reserved);
constexpr uint32_t kCoreParamBytes = offsetof(SYSL_PRM_COREFW_PARAM, reserved9);
static_assert(kCamParamBytes == 30 && kCoreParamBytes == 516, "parameter bytes of the areas");

// Applies the pairs in order; a failing pair changes nothing and the rest still apply. Returns
// the code of the last failing pair, or SYSL_PRM_OK.
template <typename Record>
int applyPairs(int (*set)(SYSL_PRM_PID, uint32_t, Record*), Record* record,
               const SYSL_PRM_RECORDPAIR* pairs, int count) {
    int result = SYSL_PRM_OK;
    for (int i = 0; i < count; ++i) {
        int rc = set(pairs[i].pid, pairs[i].value, record);
        if (rc != SYSL_PRM_OK) {
            result = rc;
        }
    }
    return result;
}

// The lock of every change of an area, and of a file from its load to its save, so that two
// editors never lose each other's changes; false, with one line on standard error, when it
// cannot be taken within the bound.
class ChangeLock {
  public:
    ChangeLock() {
        tolvek::LocalPath path(SYSL_PRM_LOCK_FILE);
        tolvek::LockOptions options;
        options.makeFolder = true;
        const tolvek::LockResult result = mLock.acquire(path.c_str(), options);
        if (!result.ok()) {
            char text[PATH_MAX + 160];
            tolvek::lockFailureText(result, path.c_str(), text, sizeof text);
            fprintf(stderr, "sysparam: %s\n", text);
            fflush(stderr);
        }
    }
    bool locked() const { return mLock.locked(); }

  private:
    tolvek::LockFile mLock;
};

// Who a process acts as: its effective user and group, and whether one group asked about is
// among its supplementary groups.
struct Credentials {
    unsigned long uid;
    unsigned long gid;
    bool inGroup;
};

// The second number after `key` in the status text (the effective of real, effective, saved).
bool effectiveId(const char* text, const char* key, unsigned long* id) {
    const char* at = strstr(text, key);
    if (at == nullptr) {
        return false;
    }
    char* end = nullptr;
    strtoul(at + strlen(key), &end, 10);
    const char* effective = end;
    *id = strtoul(effective, &end, 10);
    return end != effective;
}

// The credentials of a process, asking about `group`; false when it cannot be looked at.
bool credentialsOf(long pid, gid_t group, Credentials* out) {
    char path[48];
    snprintf(path, sizeof path, "/proc/%ld/status", pid);
    tolvek::UniqueFd fd(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) {
        return false;
    }
    // The identities come first in the file; a list of groups cut by the buffer loses its last,
    // possibly partial, number.
    char text[4096];
    const size_t length = tolvek::readFull(fd.get(), text, sizeof text - 1);
    text[length] = '\0';
    if (!effectiveId(text, "\nUid:", &out->uid) || !effectiveId(text, "\nGid:", &out->gid)) {
        return false;
    }
    out->inGroup = false;
    const char* groups = strstr(text, "\nGroups:");
    if (groups == nullptr) {
        return true;
    }
    const char* p = groups + strlen("\nGroups:");
    const char* lineEnd = strchr(p, '\n');
    for (;;) {
        char* next = nullptr;
        const unsigned long id = strtoul(p, &next, 10);
        if (next == p || (lineEnd != nullptr ? next > lineEnd : *next == '\0')) {
            return true;
        }
        out->inGroup = out->inGroup || id == group;
        p = next;
    }
}

// Whether the process holding a lock on a file may change that file: root, the file's owner,
// this run's own user, or a user whom the file's mode lets write it. A process that cannot be
// looked at may.
bool holderMayChange(long pid, const struct stat& file) {
    Credentials who;
    if (!credentialsOf(pid, file.st_gid, &who)) {
        return true;
    }
    if (who.uid == 0 || who.uid == geteuid() || who.uid == file.st_uid ||
        (file.st_mode & S_IWOTH) != 0) {
        return true;
    }
    return (file.st_mode & S_IWGRP) != 0 && (who.gid == file.st_gid || who.inGroup);
}

// Takes the exclusive flock of an open parameter file: the lock under which the camera's other
// programs read and write one. A holder that may change the file is waited for, within the
// bound of every lock here; one that may only read it is not, and the file is used without the
// lock: readers need not keep each other out, and waiting for them would let any user who can
// read a parameter file stall every run that uses it. SYSL_PRM_E_OPEN with errno when the lock
// is not had: EWOULDBLOCK, after one line on standard error naming the file and its holder,
// when a holder kept it for the whole bound.
int lockParamFile(int fd, const char* name) {
    struct stat file;
    if (fstat(fd, &file) != 0) {
        return SYSL_PRM_E_OPEN;
    }
    int err = tolvek::tryLock(fd);
    if (err == EWOULDBLOCK) {
        const long holder = tolvek::lockHolder(fd).pid;
        if (holder > 0 && !holderMayChange(holder, file)) {
            return SYSL_PRM_OK;
        }
        err = tolvek::lockWithinBound(fd, false,
                                      tolvek::lockClockMs() + tolvek::kLockWaitSeconds * 1000LL);
    }
    if (err == 0) {
        return SYSL_PRM_OK;
    }
    if (err != EWOULDBLOCK) {
        errno = err;
        return SYSL_PRM_E_OPEN;
    }
    // The holder may have changed during the wait: one that only reads is still no reason to fail.
    const long holder = tolvek::lockHolder(fd).pid;
    if (holder > 0 && !holderMayChange(holder, file)) {
        return SYSL_PRM_OK;
    }
    if (holder > 0) {
        fprintf(stderr, "sysparam: %s is locked by process %ld; gave up after %d s\n", name, holder,
                tolvek::kLockWaitSeconds);
    } else {
        fprintf(stderr, "sysparam: %s is locked by another process; gave up after %d s\n", name,
                tolvek::kLockWaitSeconds);
    }
    fflush(stderr);
    errno = EWOULDBLOCK;
    return SYSL_PRM_E_OPEN;
}

// How often a name is opened again when the file it held was replaced during the lock's wait.
constexpr int kReopens = 2;

// Opens the parameter file at a local path as openRegular does (with extraFlags) into fd, and
// takes its lock (name: the camera path, for the line of a lock that is not had). A save by
// rename while this run waited leaves it holding a file that the name no longer leads to: the
// name is opened again, so that what is read or replaced is what the name holds now.
int openLocked(const char* local, const char* name, int extraFlags, tolvek::UniqueFd& fd) {
    for (int attempt = 0;; ++attempt) {
        fd.reset(tolvek::openRegular(local, extraFlags));
        if (!fd.ok()) {
            return SYSL_PRM_E_OPEN;
        }
        const int rc = lockParamFile(fd.get(), name);
        if (rc != SYSL_PRM_OK) {
            const int saved = errno;
            fd.reset();
            errno = saved;
            return rc;
        }
        struct stat held;
        struct stat named;
        const int found =
            (extraFlags & O_NOFOLLOW) != 0 ? lstat(local, &named) : stat(local, &named);
        if (attempt == kReopens || found != 0 || fstat(fd.get(), &held) != 0 ||
            (held.st_dev == named.st_dev && held.st_ino == named.st_ino)) {
            return SYSL_PRM_OK;
        }
    }
}

// The one reading of a parameter file, from its start: the header and an area of the size its
// code names. Bytes after the area are not read: a copy tool or a flash layer may pad a file,
// and it is still the file it was. SYSL_PRM_E_WRONGFILE for anything shorter, an unknown code or
// a size that is not the code's.
int readParamFile(int fd, SYSL_PRM_HEADER* ph, void* dest) {
    if (tolvek::readFull(fd, ph, sizeof *ph) != sizeof *ph) {
        return SYSL_PRM_E_WRONGFILE;
    }
    const uint32_t size = areaSizeOf(*ph);
    if (size == 0 || ph->size != size || tolvek::readFull(fd, dest, size) != size) {
        return SYSL_PRM_E_WRONGFILE;
    }
    return SYSL_PRM_OK;
}

// Loads a parameter file under its lock. `held` keeps the file and its lock for a caller that
// replaces the file next (an edit), so that no other program's change comes in between; a
// failed load leaves it closed.
int loadFile(const char* filename, SYSL_PRM_HEADER* ph, void* dest, tolvek::UniqueFd& held) {
    tolvek::LocalPath path(filename);
    if (path.c_str() == nullptr) {
        errno = ENAMETOOLONG;
        return SYSL_PRM_E_OPEN;
    }
    int rc = openLocked(path.c_str(), filename, 0, held);
    if (rc == SYSL_PRM_OK) {
        rc = readParamFile(held.get(), ph, dest);
    }
    if (rc != SYSL_PRM_OK) {
        held.reset();
    }
    return rc;
}

// A temporary file that a save of leaf left when its process was killed: the leaf, then the
// process id in at least four and the thread id in eight upper-case hexadecimal digits, and no
// such process any more (one that is alive, or not this user's to ask, may still be saving).
bool isDeadSaveOf(const char* name, const char* leaf, size_t leafLength) {
    if (strncmp(name, leaf, leafLength) != 0) {
        return false;
    }
    const char* digits = name + leafLength;
    const size_t count = strlen(digits);
    if (count < 12 || count > 16) {
        return false;
    }
    long pid = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = digits[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
        if (i < count - 8) {
            pid = pid * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
        }
    }
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The temporary name of a save carries the process and thread id, so that concurrent savers
// never share one.
constexpr size_t kNameMax = 4096;
constexpr size_t kTempSuffix = 12;

unsigned threadId() {
    return static_cast<unsigned>(syscall(SYS_gettid));
}

// Saves a parameter file: the temporary file is written under its own lock and then renamed
// over the name. The file it replaces is locked across the rename (unless the caller holds it,
// targetHeld), so that no program that holds it sees it replaced under its lock.
int saveFile(const char* filename, const SYSL_PRM_HEADER* ph, const void* ptr, bool targetHeld) {
    if (strlen(filename) + kTempSuffix >= kNameMax) {
        errno = ENAMETOOLONG;
        return SYSL_PRM_E_OPEN;
    }
    uint32_t size = areaSizeOf(*ph);
    NSP_REQUIRE(size != 0);

    char tempName[kNameMax];
    snprintf(tempName, sizeof tempName, "%s%04X%08X", filename, static_cast<unsigned>(getpid()),
             threadId());
    tolvek::LocalPath tempPath(tempName);
    tolvek::LocalPath path(filename);
    if (tempPath.c_str() == nullptr || path.c_str() == nullptr) {
        errno = ENAMETOOLONG;
        return SYSL_PRM_E_OPEN;
    }
    // A file saved over keeps its permissions (and, for root, its owner and group): an
    // owner-only file stays owner-only, and its copy is owner-only from the start. A new file
    // gets 0666 less the umask. The setuid, setgid and sticky bits are never carried over.
    struct stat target;
    const int found = lstat(path.c_str(), &target);
    if (found != 0 && errno != ENOENT) {
        return SYSL_PRM_E_OPEN;  // a failed look is not "no file": its mode could be lost
    }
    const bool keep = found == 0 && S_ISREG(target.st_mode);
    // In a folder that others may write to (a /tmp), a file of the name may have been planted:
    // another user's file is not saved over, and no owner is taken from the file, so that a
    // save never hands the data to someone else.
    char folderName[kNameMax];
    struct stat folder;
    if (!tolvek::folderOf(path.c_str(), folderName, sizeof folderName) ||
        stat(folderName, &folder) != 0) {
        return SYSL_PRM_E_OPEN;
    }
    const bool shared = (folder.st_mode & S_IWOTH) != 0;
    if (keep && shared && target.st_uid != geteuid()) {
        errno = EACCES;
        return SYSL_PRM_E_OPEN;
    }
    const mode_t createMode = keep ? 0600 : 0666;
    // Saves killed before their rename left their temporary files beside the file: they go.
    const char* slash = strrchr(path.c_str(), '/');
    const char* leaf = slash == nullptr ? path.c_str() : slash + 1;
    tolvek::removeLeftovers(
        folderName, [leaf](const char* name) { return isDeadSaveOf(name, leaf, strlen(leaf)); });
    // The temporary name is predictable: it is created here or not used, never adopted.
    tolvek::FileReplacer temp;
    if (!temp.createNamed(tempPath.c_str(), createMode)) {
        return SYSL_PRM_E_OPEN;
    }
    int rc = lockParamFile(temp.fd(), tempName);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    if (keep &&
        ((geteuid() == 0 && !shared && fchown(temp.fd(), target.st_uid, target.st_gid) != 0) ||
         fchmod(temp.fd(), target.st_mode & 0777) != 0)) {
        return SYSL_PRM_E_WRITE;
    }
    // The file must be on the medium before it replaces the old one; sync() reports nothing, so
    // the file's own flush is what tells.
    if (!temp.write(ph, sizeof *ph) || !temp.write(ptr, size) || !temp.finish()) {
        return SYSL_PRM_E_WRITE;
    }
    sync();
    tolvek::UniqueFd old;
    if (!targetHeld) {
        rc = openLocked(path.c_str(), filename, O_NOFOLLOW, old);
        // No file to wait for: none, a link or anything else that the rename replaces whole, or
        // one this user may not read (and so cannot lock).
        const bool none =
            !old.ok() && (errno == ENOENT || errno == ELOOP || errno == EINVAL || errno == EACCES);
        if (rc != SYSL_PRM_OK && !none) {
            return rc;
        }
    }
    const bool renamed = temp.renameOver(path.c_str());
    old.reset();
    if (!renamed || !tolvek::syncDirectoryOf(path.c_str())) {
        return SYSL_PRM_E_WRITE;
    }
    return SYSL_PRM_OK;
}

void printLine(const char* fmt, const char* keyword, const char* text) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    printf(fmt, keyword, text);
#pragma GCC diagnostic pop
}

// Shows a parameter file of the given kind: the pointers and the format are checked, and the
// file loaded, before anything is printed.
int showFile(const char* filename, const char* fmt, const char* fourcc) {
    if (filename == nullptr || fmt == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    int rc = nsp_check_format(fmt);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    SYSL_PRM_HEADER ph;
    AreaBuffer area;
    rc = nsp_load_from_file(filename, &ph, area.bytes);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    if (!isCode(ph, fourcc)) {
        return SYSL_PRM_E_WRONGFILE;
    }
    return fourcc == fourCC_COPA ? nsp_show_corefw(&area.core, fmt)
                                 : nsp_show_camfw(&area.cam, fmt);
}

int copyAreaToFile(const char* filename, const char* fourcc, uint32_t phyadr, uint32_t size) {
    if (filename == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    ChangeLock lock;
    if (!lock.locked()) {
        return SYSL_PRM_E_OPEN;
    }
    SYSL_PRM_HEADER ph;
    initHeader(&ph, fourcc, phyadr, size);
    AreaBuffer area;
    int rc = nsp_load_from_memory(&ph, area.bytes);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    return nsp_save_to_file(filename, &ph, area.bytes);
}

int copyFileToArea(const char* filename, const char* fourcc, uint32_t phyadr, uint32_t size) {
    if (filename == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    ChangeLock lock;
    if (!lock.locked()) {
        return SYSL_PRM_E_OPEN;
    }
    SYSL_PRM_HEADER ph;
    AreaBuffer area;
    int rc = nsp_load_from_file(filename, &ph, area.bytes);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    if (!isCode(ph, fourcc)) {
        return SYSL_PRM_E_WRONGFILE;
    }
    // The area's own place and size, whatever the file's header claims.
    SYSL_PRM_HEADER target;
    initHeader(&target, fourcc, phyadr, size);
    return nsp_save_to_memory(&target, area.bytes);
}

template <typename Record>
int editFile(const char* filename, const SYSL_PRM_RECORDPAIR* pairs, int count, const char* fourcc,
             int (*set)(SYSL_PRM_PID, uint32_t, Record*), Record* record, AreaBuffer* area) {
    if (filename == nullptr || pairs == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    // One lock from the load to the save: a concurrent editor of the file waits for this one.
    ChangeLock lock;
    if (!lock.locked()) {
        return SYSL_PRM_E_OPEN;
    }
    // The file's own lock too, from the load to the rename: a program that changes the file
    // under that lock waits, and is not overwritten with what was read before its change.
    SYSL_PRM_HEADER ph;
    tolvek::UniqueFd held;
    int rc = loadFile(filename, &ph, area->bytes, held);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    if (!isCode(ph, fourcc)) {
        return SYSL_PRM_E_WRONGFILE;
    }
    rc = applyPairs(set, record, pairs, count);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    nsp_set_current_date(&ph);
    return saveFile(filename, &ph, area->bytes, true);
}

}  // namespace

// --- Field access ---

extern "C" int nsp_get_value_camfw(SYSL_PRM_PID pid, uint32_t* rdata,
                                   const SYSL_PRM_CAMFW_PARAM* camParam) {
    NSP_REQUIRE(rdata != nullptr);
    NSP_REQUIRE(camParam != nullptr);
    Field field;
    if (!camField(pid, &field)) {
        *rdata = 0xFFFFFFFFu;
        return SYSL_PRM_E_NOTFOUND;
    }
    *rdata = readField(camParam, field);
    return SYSL_PRM_OK;
}

extern "C" int nsp_get_value_corefw(SYSL_PRM_PID pid, uint32_t* rdata,
                                    const SYSL_PRM_COREFW_PARAM* coreParam) {
    NSP_REQUIRE(rdata != nullptr);
    NSP_REQUIRE(coreParam != nullptr);
    Field field;
    if (!coreField(pid, &field) || field.width == 0) {
        *rdata = 0xFFFFFFFFu;
        return SYSL_PRM_E_NOTFOUND;
    }
    *rdata = readField(coreParam, field);
    return SYSL_PRM_OK;
}

extern "C" int nsp_set_value_camfw(SYSL_PRM_PID pid, uint32_t value,
                                   SYSL_PRM_CAMFW_PARAM* camParam) {
    NSP_REQUIRE(camParam != nullptr);
    Field field;
    if (!camField(pid, &field)) {
        return SYSL_PRM_E_NOTFOUND;
    }
    writeField(camParam, field, value);
    return SYSL_PRM_OK;
}

extern "C" int nsp_field_limit(int core, SYSL_PRM_PID pid, uint32_t* max, int* flag) {
    NSP_REQUIRE(max != nullptr);
    NSP_REQUIRE(flag != nullptr);
    Field field;
    if (!(core != 0 ? coreField(pid, &field) : camField(pid, &field))) {
        return SYSL_PRM_E_NOTFOUND;
    }
    if (field.width == 0) {
        return SYSL_PRM_E_READONLY;
    }
    *flag = field.bit != 0;
    *max = field.bit != 0     ? field.bit
           : field.width == 4 ? 0xFFFFFFFFu
                              : (1u << (8 * field.width)) - 1;
    return SYSL_PRM_OK;
}

extern "C" int nsp_set_value_corefw(SYSL_PRM_PID pid, uint32_t value,
                                    SYSL_PRM_COREFW_PARAM* coreParam) {
    NSP_REQUIRE(coreParam != nullptr);
    Field field;
    if (!coreField(pid, &field)) {
        return SYSL_PRM_E_NOTFOUND;
    }
    if (field.width == 0) {
        return SYSL_PRM_E_READONLY;
    }
    if (pid == SYSL_PRM_PID_RESPONSECODE) {
        value = responseCodeWord(value);
    }
    writeField(coreParam, field, value);
    return SYSL_PRM_OK;
}

// --- Area transfers ---

extern "C" void nsp_init_file_header_corefw(SYSL_PRM_HEADER* ph) {
    NSP_REQUIRE(ph != nullptr);
    initHeader(ph, fourCC_COPA, SYSL_PRM_COREFW_PHYADR, SYSL_PRM_COREFW_SIZE);
}

extern "C" void nsp_init_file_header_camfw(SYSL_PRM_HEADER* ph) {
    NSP_REQUIRE(ph != nullptr);
    initHeader(ph, fourCC_CAPA, SYSL_PRM_CAMFW_PHYADR, SYSL_PRM_CAMFW_SIZE);
}

extern "C" int nsp_load_from_memory(const SYSL_PRM_HEADER* ph, void* dest) {
    NSP_REQUIRE(ph != nullptr);
    return transfer(ph, dest, false, ph->size);
}

extern "C" int nsp_save_to_memory(const SYSL_PRM_HEADER* ph, const void* src) {
    NSP_REQUIRE(ph != nullptr);
    return transfer(ph, const_cast<void*>(src), true, ph->size);
}

extern "C" int nsp_detect_sdcard(void) {
    tolvek::LocalPath dir(SYSL_PRM_BLOCK_DIR);
    DIR* d = dir.c_str() != nullptr ? opendir(dir.c_str()) : nullptr;
    if (d == nullptr) {
        return 0;
    }
    int found = 0;
    while (struct dirent* entry = readdir(d)) {
        if (strncmp(entry->d_name, "mmcblk", 6) == 0) {
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

// --- Public value access ---

extern "C" int sc_sysl_prm_get(SYSL_PRM_PID pid, uint32_t* rdata) {
    if (rdata == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    uint32_t id = static_cast<uint32_t>(pid);
    SYSL_PRM_HEADER ph;
    if (id <= SYSL_PRM_PID_CAMERA_END) {
        nsp_init_file_header_camfw(&ph);
        SYSL_PRM_CAMFW_PARAM camParam;
        int rc = transfer(&ph, &camParam, false, kCamParamBytes);
        return rc != SYSL_PRM_OK ? rc : nsp_get_value_camfw(pid, rdata, &camParam);
    }
    if (id == SYSL_PRM_PID_MEDIA) {
        *rdata = nsp_detect_sdcard() ? 0 : 1;
        return SYSL_PRM_OK;
    }
    if (id <= SYSL_PRM_PID_COREFW_END) {
        nsp_init_file_header_corefw(&ph);
        SYSL_PRM_COREFW_PARAM coreParam;
        int rc = transfer(&ph, &coreParam, false, kCoreParamBytes);
        return rc != SYSL_PRM_OK ? rc : nsp_get_value_corefw(pid, rdata, &coreParam);
    }
    return SYSL_PRM_E_NOTFOUND;
}

extern "C" int sc_sysl_prm_edit_corefw(const SYSL_PRM_RECORDPAIR* pairs, int count) {
    if (pairs == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    ChangeLock lock;
    if (!lock.locked()) {
        return SYSL_PRM_E_OPEN;
    }
    SYSL_PRM_HEADER ph;
    nsp_init_file_header_corefw(&ph);
    SYSL_PRM_COREFW_PARAM coreParam;
    int rc = nsp_load_from_memory(&ph, &coreParam);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    rc = applyPairs(nsp_set_value_corefw, &coreParam, pairs, count);
    return rc != SYSL_PRM_OK ? rc : nsp_save_to_memory(&ph, &coreParam);
}

extern "C" int sc_sysl_prm_edit_camfw(const SYSL_PRM_RECORDPAIR* pairs, int count) {
    if (pairs == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    ChangeLock lock;
    if (!lock.locked()) {
        return SYSL_PRM_E_OPEN;
    }
    SYSL_PRM_HEADER ph;
    nsp_init_file_header_camfw(&ph);
    SYSL_PRM_CAMFW_PARAM camParam;
    int rc = nsp_load_from_memory(&ph, &camParam);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    rc = applyPairs(nsp_set_value_camfw, &camParam, pairs, count);
    return rc != SYSL_PRM_OK ? rc : nsp_save_to_memory(&ph, &camParam);
}

extern "C" const char* sc_sysl_prm_strerror(int code) {
    if (code == SYSL_PRM_OK) {
        return nsp_strerror[0];
    }
    uint32_t index = static_cast<uint32_t>(code) - 0x84020000u;
    if (index >= 1 && index < NSP_STRERROR_COUNT) {
        return nsp_strerror[index];
    }
    return nullptr;
}

// --- Parameter files ---

extern "C" int nsp_check_format(const char* fmt) {
    NSP_REQUIRE(fmt != nullptr);
    int conversions = 0;
    for (const char* p = fmt; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        char next = p[1];
        if (next == 's') {
            if (++conversions > 2) {
                return SYSL_PRM_E_FORMAT;
            }
        } else if (next != '%') {
            return SYSL_PRM_E_FORMAT;
        }
        ++p;
    }
    return SYSL_PRM_OK;
}

extern "C" int nsp_load_from_file(const char* filename, SYSL_PRM_HEADER* ph, void* dest) {
    NSP_REQUIRE(filename != nullptr);
    NSP_REQUIRE(ph != nullptr);
    NSP_REQUIRE(dest != nullptr);
    tolvek::UniqueFd lock;
    return loadFile(filename, ph, dest, lock);
}

extern "C" int nsp_save_to_file(const char* filename, const SYSL_PRM_HEADER* ph, const void* ptr) {
    NSP_REQUIRE(filename != nullptr);
    NSP_REQUIRE(ph != nullptr);
    NSP_REQUIRE(ptr != nullptr);
    return saveFile(filename, ph, ptr, false);
}

extern "C" void nsp_set_current_date(SYSL_PRM_HEADER* ph) {
    NSP_REQUIRE(ph != nullptr);
    time_t now = time(nullptr);
    struct tm local;
    if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        return;
    }
    char date[sizeof ph->date] = {0};
    if (strftime(date, sizeof date, "%Y/%m/%d %H:%M", &local) == 0) {
        return;
    }
    memcpy(ph->date, date, sizeof date);
}

extern "C" int nsp_show_corefw(const SYSL_PRM_COREFW_PARAM* coreParam, const char* fmt) {
    NSP_REQUIRE(coreParam != nullptr);
    NSP_REQUIRE(fmt != nullptr);
    for (int id = SYSL_PRM_PID_COREFW_START; id <= SYSL_PRM_PID_COREFW_END; ++id) {
        SYSL_PRM_PID pid = static_cast<SYSL_PRM_PID>(id);
        if (pid == SYSL_PRM_PID_VERSION) {
            char version[sizeof coreParam->version + 1];
            memcpy(version, coreParam->version, sizeof coreParam->version);
            version[sizeof coreParam->version] = '\0';
            printLine(fmt, sc_sysl_prm_keystring(pid), version);
            continue;
        }
        uint32_t value = 0;
        int rc = nsp_get_value_corefw(pid, &value, coreParam);
        if (rc != SYSL_PRM_OK) {
            return rc;
        }
        printLine(fmt, sc_sysl_prm_keystring(pid), sc_sysl_prm_get_string(pid, value));
    }
    return SYSL_PRM_OK;
}

extern "C" int nsp_show_camfw(const SYSL_PRM_CAMFW_PARAM* camParam, const char* fmt) {
    NSP_REQUIRE(camParam != nullptr);
    NSP_REQUIRE(fmt != nullptr);
    for (int id = SYSL_PRM_PID_CAMERA_START; id <= SYSL_PRM_PID_CAMERA_END; ++id) {
        SYSL_PRM_PID pid = static_cast<SYSL_PRM_PID>(id);
        uint32_t value = 0;
        int rc = nsp_get_value_camfw(pid, &value, camParam);
        if (rc != SYSL_PRM_OK) {
            return rc;
        }
        printLine(fmt, sc_sysl_prm_keystring(pid), sc_sysl_prm_get_string(pid, value));
    }
    return SYSL_PRM_OK;
}

// --- Public file, show and edit operations ---

extern "C" int sc_sysl_prm_copy_corefw_to_file(const char* filename) {
    return copyAreaToFile(filename, fourCC_COPA, SYSL_PRM_COREFW_PHYADR, SYSL_PRM_COREFW_SIZE);
}

extern "C" int sc_sysl_prm_copy_camfw_to_file(const char* filename) {
    return copyAreaToFile(filename, fourCC_CAPA, SYSL_PRM_CAMFW_PHYADR, SYSL_PRM_CAMFW_SIZE);
}

extern "C" int sc_sysl_prm_copy_corefw_from_file(const char* filename) {
    return copyFileToArea(filename, fourCC_COPA, SYSL_PRM_COREFW_PHYADR, SYSL_PRM_COREFW_SIZE);
}

extern "C" int sc_sysl_prm_copy_camfw_from_file(const char* filename) {
    return copyFileToArea(filename, fourCC_CAPA, SYSL_PRM_CAMFW_PHYADR, SYSL_PRM_CAMFW_SIZE);
}

extern "C" int sc_sysl_prm_copy_file(const char* src, const char* dst) {
    if (src == nullptr || dst == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    ChangeLock lock;
    if (!lock.locked()) {
        return SYSL_PRM_E_OPEN;
    }
    SYSL_PRM_HEADER ph;
    AreaBuffer area;
    int rc = nsp_load_from_file(src, &ph, area.bytes);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    return nsp_save_to_file(dst, &ph, area.bytes);
}

extern "C" int sc_sysl_prm_file_format(const char* path) {
    if (path == nullptr) {
        return -1;
    }
    tolvek::LocalPath local(path);
    if (local.c_str() == nullptr) {
        return -1;
    }
    // The kind is the header's code alone, whatever follows it; the loaders judge the rest. Not
    // locked: a look at a code waits for no one.
    tolvek::UniqueFd fd(tolvek::openRegular(local.c_str()));
    SYSL_PRM_HEADER ph;
    if (!fd.ok() || tolvek::readFull(fd.get(), &ph, sizeof ph) != sizeof ph) {
        return -1;
    }
    if (isCode(ph, fourCC_CAPA)) {
        return 0;
    }
    return isCode(ph, fourCC_COPA) ? 1 : -1;
}

extern "C" int sc_sysl_prm_edit_corefw_file(const char* filename, const SYSL_PRM_RECORDPAIR* pairs,
                                            int count) {
    AreaBuffer area;
    return editFile(filename, pairs, count, fourCC_COPA, nsp_set_value_corefw, &area.core, &area);
}

extern "C" int sc_sysl_prm_edit_camfw_file(const char* filename, const SYSL_PRM_RECORDPAIR* pairs,
                                           int count) {
    AreaBuffer area;
    return editFile(filename, pairs, count, fourCC_CAPA, nsp_set_value_camfw, &area.cam, &area);
}

extern "C" int sc_sysl_prm_show_corefw(const char* fmt) {
    if (fmt == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    int rc = nsp_check_format(fmt);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    SYSL_PRM_HEADER ph;
    nsp_init_file_header_corefw(&ph);
    SYSL_PRM_COREFW_PARAM coreParam;
    rc = nsp_load_from_memory(&ph, &coreParam);
    return rc != SYSL_PRM_OK ? rc : nsp_show_corefw(&coreParam, fmt);
}

extern "C" int sc_sysl_prm_show_camfw(const char* fmt) {
    if (fmt == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    int rc = nsp_check_format(fmt);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    SYSL_PRM_HEADER ph;
    nsp_init_file_header_camfw(&ph);
    SYSL_PRM_CAMFW_PARAM camParam;
    rc = nsp_load_from_memory(&ph, &camParam);
    return rc != SYSL_PRM_OK ? rc : nsp_show_camfw(&camParam, fmt);
}

extern "C" int sc_sysl_prm_show_corefw_file(const char* filename, const char* fmt) {
    return showFile(filename, fmt, fourCC_COPA);
}

extern "C" int sc_sysl_prm_show_camfw_file(const char* filename, const char* fmt) {
    return showFile(filename, fmt, fourCC_CAPA);
}

extern "C" int sc_sysl_prm_show_media(const char* fmt) {
    if (fmt == nullptr) {
        return SYSL_PRM_E_NULLPTR;
    }
    int rc = nsp_check_format(fmt);
    if (rc != SYSL_PRM_OK) {
        return rc;
    }
    uint32_t code = nsp_detect_sdcard() ? 0 : 1;
    printLine(fmt, sc_sysl_prm_keystring(SYSL_PRM_PID_MEDIA),
              sc_sysl_prm_valuestring(SYSL_PRM_PID_MEDIA, code));
    return SYSL_PRM_OK;
}
