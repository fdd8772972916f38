// Parameter files: save and load, copies, file kind, show and edit, and the safety of a save.
#include <errno.h>
#include <regex.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <functional>
#include <vector>

#include "FsyncRecorder.h"
#include "ParamFixture.h"

namespace sysparamtest {
namespace {

using ruxatest::exists;
using ruxatest::readFile;
using ruxatest::writeFile;

// Checks that the parameter areas in shared memory survive the trip to files and back, and that
// bad input changes nothing. Each fixture test starts from a fresh camera root whose image holds a
// known pattern, saves or hand-builds a file, calls the library, then compares raw bytes of the
// file or image with what was there before. Camera paths go to the library as they are, while the
// test's own reads and writes go through local(), which adds the root. The later tests disturb the
// save itself, through planted temporary names, failing flushes, a file size limit and parallel
// processes, and check that the target stays one complete version.
constexpr size_t kHeader = 128;
// Header and area together: 128 + 32768 = 32896 bytes, and 128 + 768 = 896 for the core file
// below.
constexpr size_t kCamFile = kHeader + 32768;
constexpr size_t kCoreFile = kHeader + 768;

// Builds a header by hand, so that the library's files are compared with a layout written down
// independently of it: code at 0, date at 16, physical address at 80, area size at 84, zeros
// elsewhere. The numbers are copied in the host's byte order. The date must fit the 32 bytes from
// 16 to 47.
std::string header(const char* fourcc, uint32_t phyadr, uint32_t size, const char* date = "") {
    std::string h(kHeader, '\0');
    memcpy(&h[0], fourcc, 4);
    memcpy(&h[16], date, strlen(date));
    memcpy(&h[80], &phyadr, 4);
    memcpy(&h[84], &size, 4);
    return h;
}

// Gives the text back unchanged and counts its newlines into *count, so a last line without a
// newline is not counted.
std::string lines(const std::string& text, size_t* count) {
    *count = 0;
    for (char c : text) {
        *count += c == '\n';
    }
    return text;
}

// Index counts from 0, and the text must hold at least that many newlines. The result leaves out
// the newline; a last line without one is given whole, because substr stops at the end of the
// text.
std::string lineAt(const std::string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

// Checks the shape only, digits and separators, not that the month or hour is possible. The
// anchors demand that the string ends right after the 16 characters, so the byte after the stamp
// in the header must be NUL.
bool isDateStamp(const char* date) {
    regex_t re;
    regcomp(&re, "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}$", REG_EXTENDED | REG_NOSUB);
    bool match = regexec(&re, date, 0, nullptr, 0) == 0;
    regfree(&re);
    return match;
}

// The temporary name a save from this thread uses.
std::string tempNameOf(const std::string& cameraPath) {
    char suffix[32];
    // Process id in at least 4 hex digits, then thread id in 8: for process and thread 4660 the
    // suffix is "123400001234". It must match the name the library builds, or the tests that plant
    // or look for a temporary file would watch the wrong path.
    snprintf(suffix, sizeof suffix, "%04X%08X", static_cast<unsigned>(getpid()),
             static_cast<unsigned>(syscall(SYS_gettid)));
    return cameraPath + suffix;
}

// Adds known values on top of the pattern: a frame-rate byte that the show tests can name and a
// readable version text. The base SetUp has to run first, since it creates the image that the
// pokes open for writing.
class FileTest : public ParamTest {
  protected:
    void SetUp() override {
        ParamTest::SetUp();
        fillPattern();
        // Shown as VIDEO_FRAME=59.94fps. The pattern alone would leave (6 * 37 + 11) & 0xFF = 0xE9
        // here, because the camera area starts at a multiple of 256.
        pokeByte(kCamOffset + 6, 0x10);
        memcpy(mVersion, "FW 4.2.1", 8);
        // Writes all 32 bytes of the field, so the 8 characters are followed by zeros instead of
        // the pattern.
        poke(kCoreOffset + 32, mVersion, sizeof mVersion);
    }
    std::string local(const char* cameraPath) const { return root.local(cameraPath); }
    char mVersion[32] = {0};
};

TEST_F(FileTest, SavedAreasAreHeaderPlusWholeArea) {
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    const std::string image = imageBytes();
    const std::string cam = readFile(local("/cam.prm"));
    const std::string core = readFile(local("/core.prm"));
    ASSERT_EQ(cam.size(), kCamFile);
    ASSERT_EQ(core.size(), kCoreFile);
    // The two addresses differ by 0x1000, the same distance as the two areas have in the image.
    EXPECT_EQ(cam.substr(0, kHeader), header("CAPA", 0x60001000, 32768));  // date left empty
    EXPECT_EQ(core.substr(0, kHeader), header("COPA", 0x60000000, 768));
    EXPECT_EQ(cam.substr(kHeader), image.substr(kCamOffset, 32768));
    EXPECT_EQ(core.substr(kHeader), image.substr(kCoreOffset, 768));
    struct stat st;
    ASSERT_EQ(stat(local("/cam.prm").c_str(), &st), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode is 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    // The five entries are sys, var and dev from the fixture, and the two saved files.
    EXPECT_EQ(ruxatest::listDir(root.path() + "/").size(), 5u) << "no temporary file left";
}

TEST_F(FileTest, LoadingAFileRestoresItsAreaOnly) {
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    const std::string saved = imageBytes();
    // Clearing the image first means that the bytes found afterwards can only have come from the
    // file.
    ruxatest::writeFile(image(), std::string(kImageSize, '\0'));
    ASSERT_EQ(sc_sysl_prm_copy_camfw_from_file("/cam.prm"), SYSL_PRM_OK);
    // Compares the whole image, so a load that spilled into the other area, or into the gap from
    // 768 to 0xFFF between them, would show up.
    std::string expected(kImageSize, '\0');
    expected.replace(kCamOffset, 32768, saved.substr(kCamOffset, 32768));
    EXPECT_EQ(imageBytes(), expected);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_from_file("/core.prm"), SYSL_PRM_OK);
    expected.replace(kCoreOffset, 768, saved.substr(kCoreOffset, 768));
    EXPECT_EQ(imageBytes(), expected);
}

TEST_F(FileTest, FromFileRefusesTheOtherAreasFile) {
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    const std::string before = imageBytes();
    EXPECT_EQ(sc_sysl_prm_copy_camfw_from_file("/core.prm"), SYSL_PRM_E_WRONGFILE);
    EXPECT_EQ(sc_sysl_prm_copy_corefw_from_file("/cam.prm"), SYSL_PRM_E_WRONGFILE);
    // A file that cannot be opened has its own code, distinct from one that opens but holds the
    // wrong kind.
    EXPECT_EQ(sc_sysl_prm_copy_camfw_from_file("/missing.prm"), SYSL_PRM_E_OPEN);
    EXPECT_EQ(imageBytes(), before);
}

// The kind of a file is its header's code alone, once a whole header can be read: the size
// field and what follows the header are the loaders' to judge.
TEST_F(FileTest, FileKindIsTheHeaderCodeAlone) {
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    const std::string core = readFile(local("/core.prm"));
    const std::string cam = readFile(local("/cam.prm"));
    // Kind 1 is a core file, 0 a camera file and -1 neither. The rows vary one thing at a time
    // around the 128-byte boundary: 128 bytes are enough to tell the kind, 127 are not.
    const struct {
        const char* name;
        std::string bytes;
        int kind;
    } files[] = {
        {"core file", core, 1},
        {"camera file", cam, 0},
        {"core file one byte short", core.substr(0, kCoreFile - 1), 1},
        {"camera file one byte short", cam.substr(0, kCamFile - 1), 0},
        {"core header alone", core.substr(0, kHeader), 1},
        {"camera header alone", cam.substr(0, kHeader), 0},
        {"core code, camera size", header("COPA", 0x60000000, 32768) + core.substr(kHeader), 1},
        {"camera code, size 0", header("CAPA", 0, 0), 0},
        {"core file with trailing bytes", core + std::string(100, 'x'), 1},
        {"camera file with trailing bytes", cam + cam, 0},
        {"header one byte short", core.substr(0, kHeader - 1), -1},
        {"100 bytes", std::string(100, 'C'), -1},
        {"empty", "", -1},
        {"unknown code", header("CAPX", 0x60001000, 32768) + cam.substr(kHeader), -1},
        {"lower-case code", header("copa", 0x60000000, 768) + core.substr(kHeader), -1},
    };
    for (const auto& f : files) {
        writeFile(local("/f.prm"), f.bytes);
        EXPECT_EQ(sc_sysl_prm_file_format("/f.prm"), f.kind) << f.name;
    }
    EXPECT_EQ(sc_sysl_prm_file_format("/missing"), -1);
    // A directory is no parameter file either, and a null name gives -1 here instead of the
    // null-pointer error of the other calls.
    EXPECT_EQ(sc_sysl_prm_file_format("/"), -1);
    EXPECT_EQ(sc_sysl_prm_file_format(nullptr), -1);
}

// Files that are not what their header says, or shorter than its area, are refused by every
// loader (their kind is still their code), and are never read past the buffers (the sanitizer
// build watches that).
TEST_F(FileTest, MalformedFilesAreWrongFiles) {
    const std::string camPayload(32768, '\x33');
    const std::string corePayload(768, '\x44');
    // The size field has to be the one that belongs to the code: 768 is right for a core file but
    // wrong under CAPA. The two largest sizes would overrun a 32768-byte buffer if a loader took
    // its read length from the header.
    const struct {
        const char* name;
        std::string bytes;
        int kind;
    } files[] = {
        {"empty", "", -1},
        {"short header", header("CAPA", 0x60001000, 32768).substr(0, 127), -1},
        {"header only", header("CAPA", 0x60001000, 32768), 0},
        {"short payload", header("CAPA", 0x60001000, 32768) + camPayload.substr(1), 0},
        {"short core payload", header("COPA", 0x60000000, 768) + corePayload.substr(0, 767), 1},
        {"unknown code", header("CAPX", 0x60001000, 32768) + camPayload, -1},
        {"lower-case code", header("capa", 0x60001000, 32768) + camPayload, -1},
        {"core code, camera size", header("COPA", 0x60000000, 32768) + camPayload, 1},
        {"camera code, core size", header("CAPA", 0x60001000, 768) + corePayload, 0},
        {"oversized size", header("CAPA", 0x60001000, 0x10000) + camPayload + camPayload, 0},
        {"huge size", header("COPA", 0x60000000, 0xFFFFFFFF) + camPayload, 1},
    };
    const std::string before = imageBytes();
    // A pair that a good core file accepts, so the refusal of the edit must come from the file.
    const SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_BOOTTYPE, 2};
    for (const auto& f : files) {
        writeFile(local("/bad.prm"), f.bytes);
        Capture out(1);
        EXPECT_EQ(sc_sysl_prm_copy_file("/bad.prm", "/copy.prm"), SYSL_PRM_E_WRONGFILE) << f.name;
        EXPECT_EQ(sc_sysl_prm_copy_camfw_from_file("/bad.prm"), SYSL_PRM_E_WRONGFILE) << f.name;
        EXPECT_EQ(sc_sysl_prm_copy_corefw_from_file("/bad.prm"), SYSL_PRM_E_WRONGFILE) << f.name;
        EXPECT_EQ(sc_sysl_prm_show_camfw_file("/bad.prm", "%s=%s\n"), SYSL_PRM_E_WRONGFILE)
            << f.name;
        EXPECT_EQ(sc_sysl_prm_show_corefw_file("/bad.prm", "%s=%s\n"), SYSL_PRM_E_WRONGFILE)
            << f.name;
        EXPECT_EQ(sc_sysl_prm_edit_corefw_file("/bad.prm", &pair, 1), SYSL_PRM_E_WRONGFILE)
            << f.name;
        EXPECT_EQ(sc_sysl_prm_file_format("/bad.prm"), f.kind) << f.name;
        EXPECT_EQ(out.text(), "") << f.name;
        EXPECT_FALSE(exists(local("/copy.prm"))) << f.name;
        // The refused edit must not have rewritten the file, not even with a new date.
        EXPECT_EQ(readFile(local("/bad.prm")), f.bytes) << f.name;
    }
    EXPECT_EQ(imageBytes(), before);
}

// Bytes after the area (a copy tool's or a flash layer's padding) are ignored: a padded file
// shows, loads, copies and edits as the file without them.
TEST_F(FileTest, PaddedFilesActAsTheirUnpaddedTwins) {
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    // Pairs each kind's functions with its place in the image, so that one loop covers both. The
    // edit values differ from what SetUp leaves in the areas (33 against 0x10, 4 against a word
    // starting with 0x0B), so an edit is bound to change bytes.
    const struct {
        const char* twin;
        int (*show)(const char*, const char*);
        int (*load)(const char*);
        int (*edit)(const char*, const SYSL_PRM_RECORDPAIR*, int);
        SYSL_PRM_RECORDPAIR pair;
        size_t offset;
        size_t size;
    } kinds[] = {
        {"/cam.prm",
         sc_sysl_prm_show_camfw_file,
         sc_sysl_prm_copy_camfw_from_file,
         sc_sysl_prm_edit_camfw_file,
         {SYSL_PRM_PID_VIDEO_FRAME, 33},
         kCamOffset,
         32768},
        {"/core.prm",
         sc_sysl_prm_show_corefw_file,
         sc_sysl_prm_copy_corefw_from_file,
         sc_sysl_prm_edit_corefw_file,
         {SYSL_PRM_PID_BOOTTYPE, 4},
         kCoreOffset,
         768},
    };
    // One byte, more than a whole area, and 896 bytes that look like a complete core file
    // themselves: none of them may be taken for content.
    const std::string paddings[] = {"x", std::string(65536, '\xFF'),
                                    header("COPA", 0x60000000, 768) + std::string(768, '\0')};
    for (const auto& k : kinds) {
        // Read from the file once, so clearing the image further down does not touch the
        // reference.
        const std::string twin = readFile(local(k.twin));
        std::string twinShown;
        {
            Capture out(1);
            ASSERT_EQ(k.show(k.twin, "%s=%s\n"), SYSL_PRM_OK);
            twinShown = out.text();
        }
        for (const std::string& padding : paddings) {
            const std::string what = std::string(k.twin) + " + " + std::to_string(padding.size());
            writeFile(local("/padded.prm"), twin + padding);
            {
                Capture out(1);
                EXPECT_EQ(k.show("/padded.prm", "%s=%s\n"), SYSL_PRM_OK) << what;
                EXPECT_EQ(out.text(), twinShown) << what;
            }
            ruxatest::writeFile(image(), std::string(kImageSize, '\0'));
            EXPECT_EQ(k.load("/padded.prm"), SYSL_PRM_OK) << what;
            EXPECT_EQ(imageBytes().substr(k.offset, k.size), twin.substr(kHeader)) << what;
            EXPECT_EQ(sc_sysl_prm_copy_file("/padded.prm", "/copy.prm"), SYSL_PRM_OK) << what;
            // The copy equals the unpadded file byte for byte: the padding is dropped, while
            // header and date stay.
            EXPECT_EQ(readFile(local("/copy.prm")), twin) << what;
            // An edit writes the file anew: header and area, the padding gone.
            writeFile(local("/edited.prm"), twin);
            ASSERT_EQ(k.edit("/edited.prm", &k.pair, 1), SYSL_PRM_OK) << what;
            ASSERT_EQ(k.edit("/padded.prm", &k.pair, 1), SYSL_PRM_OK) << what;
            const std::string edited = readFile(local("/edited.prm"));
            const std::string padded = readFile(local("/padded.prm"));
            ASSERT_EQ(padded.size(), twin.size()) << what;
            // Bytes 16 to 47 are left out because the two edits may fall on either side of a
            // minute change. Bytes 0 to 15 are compared with the original file, to show that an
            // edit keeps the code.
            EXPECT_EQ(padded.substr(0, 16) + padded.substr(48),
                      twin.substr(0, 16) + edited.substr(48))
                << what << ": all but the date as the twin's edit";
            // Guards the comparison above: without it, two edits that both did nothing to the area
            // would pass.
            EXPECT_NE(padded.substr(kHeader), twin.substr(kHeader)) << what;
        }
    }
}

TEST_F(FileTest, ShowCameraAreaThroughAFormat) {
    Capture out(1);
    ASSERT_EQ(sc_sysl_prm_show_camfw("%s=%s\n"), SYSL_PRM_OK);
    size_t count = 0;
    std::string text = lines(out.text(), &count);
    EXPECT_EQ(count, 26u);
    // rfind with position 0 asks whether the line starts with this text. The remaining digits are
    // left open.
    EXPECT_EQ(lineAt(text, 0).rfind("CAM_MODE=0x000000", 0), 0u) << text;
    EXPECT_EQ(lineAt(text, 6), "VIDEO_FRAME=59.94fps");
    EXPECT_EQ(lineAt(text, 25).rfind("POSTCAP_C=0x000000", 0), 0u);
}

TEST_F(FileTest, ShowCoreAreaPrintsTheVersionText) {
    Capture out(1);
    ASSERT_EQ(sc_sysl_prm_show_corefw("[%s] %s\n"), SYSL_PRM_OK);
    size_t count = 0;
    std::string text = lines(out.text(), &count);
    // The count fixes the number of core parameters shown, so adding or removing one means
    // changing it and the line indexes here.
    EXPECT_EQ(count, 102u);
    EXPECT_EQ(lineAt(text, 4), "[VERSION] FW 4.2.1");
    EXPECT_EQ(lineAt(text, 101).rfind("[CPU3_BOOT_TIMEOUT] 0x", 0), 0u);
}

TEST_F(FileTest, AVersionFillingItsFieldIsCutAt32Bytes) {
    // Fills the field without a closing NUL. The next byte, at offset 64, is (64 * 37 + 11) & 0xFF
    // = 0x4B from the pattern, so printing past the field would add a "K".
    poke(kCoreOffset + 32, "0123456789abcdef0123456789ABCDEF", 32);
    Capture out(1);
    ASSERT_EQ(sc_sysl_prm_show_corefw("%s=%s\n"), SYSL_PRM_OK);
    EXPECT_EQ(lineAt(out.text(), 4), "VERSION=0123456789abcdef0123456789ABCDEF");
}

TEST_F(FileTest, FormatsAreCheckedBeforeAnythingIsPrinted) {
    // Accepted are at most two plain %s, for name and value, and any %%. A width, another
    // conversion, a third %s or a single % at the end is refused; "%%%" is one escaped sign
    // followed by such a single %.
    const struct {
        const char* fmt;
        int rc;
    } cases[] = {
        {"%s=%s\n", SYSL_PRM_OK},          {"%s", SYSL_PRM_OK},
        {"plain\n", SYSL_PRM_OK},          {"%s=%s%%\n", SYSL_PRM_OK},
        {"%s %s %%%%", SYSL_PRM_OK},       {"%s=%d\n", SYSL_PRM_E_FORMAT},
        {"%s=%s=%s\n", SYSL_PRM_E_FORMAT}, {"%s=%s%", SYSL_PRM_E_FORMAT},
        {"%5s\n", SYSL_PRM_E_FORMAT},      {"%n", SYSL_PRM_E_FORMAT},
        {"%%%", SYSL_PRM_E_FORMAT},
    };
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    for (const auto& c : cases) {
        EXPECT_EQ(nsp_check_format(c.fmt), c.rc) << c.fmt;
        // Every way of showing must give the same verdict as the checker itself, and on a refusal
        // must not have printed even a first line.
        const std::function<int()> shows[] = {
            [&] { return sc_sysl_prm_show_camfw(c.fmt); },
            [&] { return sc_sysl_prm_show_corefw(c.fmt); },
            [&] { return sc_sysl_prm_show_camfw_file("/cam.prm", c.fmt); },
            [&] { return sc_sysl_prm_show_media(c.fmt); },
        };
        for (const auto& show : shows) {
            Capture out(1);
            EXPECT_EQ(show(), c.rc) << c.fmt;
            if (c.rc != SYSL_PRM_OK) {
                EXPECT_EQ(out.text(), "") << c.fmt;
            }
        }
    }
    Capture out(1);
    // %% has to come out as one %, so the text must really pass through formatting and not just be
    // checked.
    ASSERT_EQ(sc_sysl_prm_show_camfw("%s=%s%%\n"), SYSL_PRM_OK);
    EXPECT_EQ(lineAt(out.text(), 6), "VIDEO_FRAME=59.94fps%");
}

TEST_F(FileTest, ShowFileNeedsItsOwnKind) {
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    {
        Capture out(1);
        EXPECT_EQ(sc_sysl_prm_show_camfw_file("/core.prm", "%s=%s\n"), SYSL_PRM_E_WRONGFILE);
        EXPECT_EQ(sc_sysl_prm_show_corefw_file("/cam.prm", "%s=%s\n"), SYSL_PRM_E_WRONGFILE);
        EXPECT_EQ(sc_sysl_prm_show_corefw_file("/missing", "%s=%s\n"), SYSL_PRM_E_OPEN);
        // Neither refusal nor the open error may leave partial output.
        EXPECT_EQ(out.text(), "");
    }
    // A file shows what was saved, whatever shared memory holds now.
    pokeByte(kCamOffset + 6, 0x01);
    Capture out(1);
    EXPECT_EQ(sc_sysl_prm_show_camfw_file("/cam.prm", "%s=%s\n"), SYSL_PRM_OK);
    EXPECT_EQ(lineAt(out.text(), 6), "VIDEO_FRAME=59.94fps");
}

TEST_F(FileTest, ShowMediaNamesTheBootMedium) {
    {
        Capture out(1);
        EXPECT_EQ(sc_sysl_prm_show_media("%s=%s\n"), SYSL_PRM_OK);
        EXPECT_EQ(out.text(), "MEDIA=NAND\n");
    }
    // An empty file is enough: the entry's presence in the block-device folder decides, not its
    // content. Without it the answer above is NAND.
    writeFile(local("/sys/class/block/mmcblk0"), "");
    Capture out(1);
    EXPECT_EQ(sc_sysl_prm_show_media("%s: %s\n"), SYSL_PRM_OK);
    EXPECT_EQ(out.text(), "MEDIA: SD-CARD\n");
}

TEST_F(FileTest, CoreFileEditIsAllOrNothing) {
    ASSERT_EQ(sc_sysl_prm_copy_corefw_to_file("/core.prm"), SYSL_PRM_OK);
    const std::string before = readFile(local("/core.prm"));
    // The first pair is valid and the second names a read-only parameter. If pairs were written as
    // they were met, the boot type would already be changed when the second one fails.
    const SYSL_PRM_RECORDPAIR failing[] = {{SYSL_PRM_PID_BOOTTYPE, 2}, {SYSL_PRM_PID_VERSION, 0}};
    EXPECT_EQ(sc_sysl_prm_edit_corefw_file("/core.prm", failing, 2), SYSL_PRM_E_READONLY);
    EXPECT_EQ(readFile(local("/core.prm")), before);

    const SYSL_PRM_RECORDPAIR good[] = {{SYSL_PRM_PID_BOOTTYPE, 2}};
    EXPECT_EQ(sc_sysl_prm_edit_corefw_file("/core.prm", good, 1), SYSL_PRM_OK);
    const std::string after = readFile(local("/core.prm"));
    ASSERT_EQ(after.size(), kCoreFile);
    EXPECT_TRUE(isDateStamp(after.c_str() + 16)) << after.c_str() + 16;
    // The stamp takes 16 of the 32 bytes of the date field; the rest must be zero, with nothing
    // left from an earlier date.
    EXPECT_EQ(after.substr(16 + 16, 16), std::string(16, '\0'));
    std::string expected = before;
    // The new date cannot be foretold, so it is taken over from the result. Everything else must
    // be the old file with the first word of the area set to 2, lowest byte first.
    expected.replace(16, 32, after.substr(16, 32));
    memcpy(&expected[kHeader], "\x02\x00\x00\x00", 4);
    EXPECT_EQ(after, expected);
}

TEST_F(FileTest, CameraFileEditRefusesIdsOfOtherAreas) {
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    const std::string before = readFile(local("/cam.prm"));
    // The second id belongs to the core area, so the pair list as a whole is refused although its
    // first entry is fine. With a count of 1 further down, the same array is a valid edit.
    const SYSL_PRM_RECORDPAIR pairs[] = {{SYSL_PRM_PID_VIDEO_FRAME, 1}, {SYSL_PRM_PID_BOOTTYPE, 2}};
    EXPECT_EQ(sc_sysl_prm_edit_camfw_file("/cam.prm", pairs, 2), SYSL_PRM_E_NOTFOUND);
    // This test saves no core file, so the path is missing and the answer is the open error, not
    // the wrong-kind one.
    EXPECT_EQ(sc_sysl_prm_edit_camfw_file("/core.prm", pairs, 1), SYSL_PRM_E_OPEN);
    EXPECT_EQ(readFile(local("/cam.prm")), before);
    EXPECT_EQ(sc_sysl_prm_edit_camfw_file("/cam.prm", pairs, 1), SYSL_PRM_OK);
    const std::string after = readFile(local("/cam.prm"));
    EXPECT_EQ(after[kHeader + 6], 1);
    EXPECT_TRUE(isDateStamp(after.c_str() + 16));
}

TEST_F(FileTest, EditWithoutPairsRewritesWithANewDate) {
    writeFile(local("/cam.prm"),
              header("CAPA", 0x60001000, 32768, "2001/01/01 00:00") + std::string(32768, '\x5A'));
    // Holds a pair that would be valid, while the count passed is 0. If the count were ignored,
    // the area would no longer be all 0x5A.
    const SYSL_PRM_RECORDPAIR none[1] = {{SYSL_PRM_PID_CAM_MODE, 1}};
    EXPECT_EQ(sc_sysl_prm_edit_camfw_file("/cam.prm", none, 0), SYSL_PRM_OK);
    const std::string after = readFile(local("/cam.prm"));
    EXPECT_NE(std::string(after.c_str() + 16), "2001/01/01 00:00");
    EXPECT_TRUE(isDateStamp(after.c_str() + 16));
    EXPECT_EQ(after.substr(kHeader), std::string(32768, '\x5A'));
}

TEST_F(FileTest, CopyingAFileKeepsItsHeaderAndDate) {
    // An old date makes the difference from an edit visible: a copy must carry it over, not stamp
    // the current time.
    const std::string file =
        header("COPA", 0x60000000, 768, "2013/05/01 09:30") + std::string(768, '\x21');
    writeFile(local("/a.prm"), file);
    EXPECT_EQ(sc_sysl_prm_copy_file("/a.prm", "/b.prm"), SYSL_PRM_OK);
    EXPECT_EQ(readFile(local("/b.prm")), file);
    EXPECT_EQ(sc_sysl_prm_copy_file("/missing", "/c.prm"), SYSL_PRM_E_OPEN);
    EXPECT_FALSE(exists(local("/c.prm")));
}

TEST_F(FileTest, NullArgumentsAreRefused) {
    const SYSL_PRM_RECORDPAIR pair = {SYSL_PRM_PID_BOOTTYPE, 1};
    // "/x" does not exist, so the calls that pass it together with a null also show that arguments
    // are checked before any file is opened; otherwise they would give the open error.
    const std::function<int()> calls[] = {
        [] { return sc_sysl_prm_copy_corefw_to_file(nullptr); },
        [] { return sc_sysl_prm_copy_camfw_to_file(nullptr); },
        [] { return sc_sysl_prm_copy_corefw_from_file(nullptr); },
        [] { return sc_sysl_prm_copy_camfw_from_file(nullptr); },
        [] { return sc_sysl_prm_copy_file(nullptr, "/x"); },
        [] { return sc_sysl_prm_copy_file("/x", nullptr); },
        [&] { return sc_sysl_prm_edit_corefw_file(nullptr, &pair, 1); },
        [] { return sc_sysl_prm_edit_camfw_file("/x", nullptr, 1); },
        [] { return sc_sysl_prm_show_corefw(nullptr); },
        [] { return sc_sysl_prm_show_camfw(nullptr); },
        [] { return sc_sysl_prm_show_corefw_file(nullptr, "%s"); },
        [] { return sc_sysl_prm_show_camfw_file("/x", nullptr); },
        [] { return sc_sysl_prm_show_media(nullptr); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(call(), SYSL_PRM_E_NULLPTR);
    }
}

TEST_F(FileTest, OverlongFileNamesAreRefusedByEverySave) {
    // With a 12-character temporary suffix this makes 4096 characters, one too many for Linux's
    // PATH_MAX of 4096, which counts the closing NUL. One character less gives 4095, which fits,
    // so the last case below reaches the file system and is refused there.
    const std::string name = "/" + std::string(4083, 'n');  // 4084 characters
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/cam.prm"), SYSL_PRM_OK);
    EXPECT_EQ(sc_sysl_prm_copy_camfw_to_file(name.c_str()), SYSL_PRM_E_OPEN);
    EXPECT_EQ(sc_sysl_prm_copy_corefw_to_file(name.c_str()), SYSL_PRM_E_OPEN);
    EXPECT_EQ(sc_sysl_prm_copy_file("/cam.prm", name.c_str()), SYSL_PRM_E_OPEN);
    SYSL_PRM_HEADER ph;
    nsp_init_file_header_corefw(&ph);
    char payload[768] = {0};
    EXPECT_EQ(nsp_save_to_file(name.c_str(), &ph, payload), SYSL_PRM_E_OPEN);
    EXPECT_EQ(nsp_save_to_file(name.substr(0, 4083).c_str(), &ph, payload), SYSL_PRM_E_OPEN)
        << "too long for the file system";
    // sys, var, dev and cam.prm: no refused save left anything behind.
    EXPECT_EQ(ruxatest::listDir(root.path() + "/").size(), 4u);
}

// --- Safety of a save ---

// Whatever stands at the temporary name is removed and the name created afresh: a link is not
// followed, a second name of another file not written, a FIFO not opened.
TEST_F(FileTest, NothingAtTheTemporaryNameIsAdopted) {
    // Each plant function puts something at the temporary name. The victim is the file that would
    // be damaged if a save wrote through it; the FIFO ignores it, as there the danger is an open
    // that waits for a reader.
    struct Case {
        const char* what;
        int (*plant)(const char* victim, const char* name);
    };
    const Case cases[] = {
        {"a link", [](const char* v, const char* n) { return symlink(v, n); }},
        {"a second name", [](const char* v, const char* n) { return link(v, n); }},
        {"a FIFO", [](const char*, const char* n) { return mkfifo(n, 0600); }},
    };
    for (const Case& c : cases) {
        const std::string victim = local("/victim");
        // Can be foretold because the save runs in this same process and thread.
        const std::string temp = local(tempNameOf("/out.prm").c_str());
        writeFile(victim, "precious");
        ASSERT_EQ(c.plant(victim.c_str(), temp.c_str()), 0) << c.what;
        EXPECT_EQ(sc_sysl_prm_copy_camfw_to_file("/out.prm"), SYSL_PRM_OK) << c.what;
        EXPECT_EQ(readFile(victim), "precious") << c.what;
        EXPECT_EQ(readFile(local("/out.prm")).size(), kCamFile) << c.what;
        EXPECT_FALSE(exists(temp)) << c.what;
        // Removes the result, so that the next case must create it anew to pass.
        unlink(local("/out.prm").c_str());
    }
}

TEST_F(FileTest, AStaleTemporaryFileIsReplaced) {
    const std::string temp = local(tempNameOf("/out.prm").c_str());
    // Longer than the 32896 bytes of a camera file, so writing over it without replacing or
    // truncating it would leave a tail that the size check sees.
    writeFile(temp, std::string(100000, 'z'));
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/out.prm"), SYSL_PRM_OK);
    EXPECT_EQ(readFile(local("/out.prm")).size(), kCamFile);
    EXPECT_FALSE(exists(temp));
}

TEST_F(FileTest, AFailedFlushIsAFailedSave) {
    writeFile(local("/out.prm"), "old");
    int rc;
    {
        // The flush of the new file fails, the way a dying medium would make it.
        ruxatest::FsyncRecorder recorder;
        recorder.failFileFlushes();
        rc = sc_sysl_prm_copy_corefw_to_file("/out.prm");
    }
    EXPECT_EQ(rc, SYSL_PRM_E_WRITE);
    // The flush comes before the rename, so its failure must leave the old file in place.
    EXPECT_EQ(readFile(local("/out.prm")), "old");
}

TEST_F(FileTest, ASaveFlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    writeFile(local("/params/out.prm"), "old");
    struct stat before;
    struct stat after;
    struct stat folder;
    ASSERT_EQ(stat(local("/params/out.prm").c_str(), &before), 0);
    // Watches the target, whose inode changes at the rename: the old file's before it, the new
    // file's after it. That makes the order visible.
    ruxatest::FsyncRecorder recorder(local("/params/out.prm"));
    ASSERT_EQ(sc_sysl_prm_copy_camfw_to_file("/params/out.prm"), SYSL_PRM_OK);
    ASSERT_EQ(stat(local("/params/out.prm").c_str(), &after), 0);
    ASSERT_EQ(stat(local("/params").c_str(), &folder), 0);
    // A rename keeps the inode, so the stat of the finished target also identifies the file while
    // it still had its temporary name. The old file exists until the rename, so the two inodes
    // cannot be the same.
    EXPECT_TRUE(recorder.flushed(after, before.st_ino)) << "new content not flushed before it "
                                                           "replaced the old file";
    EXPECT_TRUE(recorder.flushed(folder, after.st_ino)) << "folder not flushed after the rename";
}

TEST_F(FileTest, AShortWriteLeavesTheTargetAndRemovesTheTemporaryFile) {
    writeFile(local("/out.prm"), "old");
    // Done in a child because the size limit holds for a whole process and would break the later
    // writes of the test program.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going over the limit raises SIGXFSZ, which would kill the child. Ignored, it lets write
        // fail with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes hold the header and 872 bytes of the area, so the save fails partway through
        // the content.
        struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips destructors, so the child does not remove the root that the parent still
        // needs. The outcome travels back as the exit status.
        _exit(sc_sysl_prm_copy_camfw_to_file("/out.prm") == SYSL_PRM_E_WRITE ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(local("/out.prm")), "old");
    char suffix[32];
    // tempNameOf would give the parent's name. A forked child has a single thread whose id equals
    // its process id, hence the same number twice.
    snprintf(suffix, sizeof suffix, "%04X%08X", static_cast<unsigned>(child),
             static_cast<unsigned>(child));
    EXPECT_FALSE(exists(local("/out.prm") + suffix));
}

TEST_F(FileTest, AFailedRenameRemovesTheTemporaryFile) {
    ruxatest::makeDirs(local("/out.prm/keep/"));  // a non-empty directory cannot be replaced
    // The temporary file is complete by the time the rename fails, so the save has to clean it up
    // on this path as well.
    EXPECT_EQ(sc_sysl_prm_copy_camfw_to_file("/out.prm"), SYSL_PRM_E_WRITE);
    EXPECT_FALSE(exists(local(tempNameOf("/out.prm").c_str())));
    EXPECT_TRUE(exists(local("/out.prm/keep/")));
}

TEST_F(FileTest, AMissingFolderIsAnOpenError) {
    // A save creates no folders, and the temporary file, standing beside the target, cannot be
    // created either.
    EXPECT_EQ(sc_sysl_prm_copy_camfw_to_file("/no/such/dir/out.prm"), SYSL_PRM_E_OPEN);
}

// Several processes saving one file at once, and readers loading it meanwhile: every reader and
// the final file see one complete version.
TEST_F(FileTest, ConcurrentSavesLeaveOneCompleteVersion) {
    constexpr int kWriters = 4;
    constexpr int kSaves = 40;
    SYSL_PRM_HEADER ph;
    nsp_init_file_header_camfw(&ph);
    {
        // A first version is saved before any child starts, so the reader finds a file at its very
        // first load.
        std::vector<unsigned char> first(32768, 0xEE);
        ASSERT_EQ(nsp_save_to_file("/shared.prm", &ph, first.data()), SYSL_PRM_OK);
    }
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each writer fills the area with its own number, 1 to 4, so a mix of two versions
            // shows as unequal bytes.
            std::vector<unsigned char> payload(32768, static_cast<unsigned char>(w + 1));
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) {
                // Failures are counted and reported through the exit status, since a gtest failure
                // recorded in a child would not reach the parent.
                failures += nsp_save_to_file("/shared.prm", &ph, payload.data()) != SYSL_PRM_OK;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int bad = 0;
        std::vector<unsigned char> payload(32768);
        for (int i = 0; i < 200; ++i) {
            SYSL_PRM_HEADER got;
            // A load may not fail either: replacing by rename leaves no moment at which the name
            // is missing or the file is short.
            if (nsp_load_from_file("/shared.prm", &got, payload.data()) != SYSL_PRM_OK) {
                ++bad;
                continue;
            }
            for (unsigned char b : payload) {
                if (b != payload[0]) {
                    ++bad;
                    break;
                }
            }
        }
        _exit(bad == 0 ? 0 : 1);
    }
    children.push_back(reader);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << child;
    }
    const std::string file = readFile(local("/shared.prm"));
    ASSERT_EQ(file.size(), kCamFile);
    const char version = file[kHeader];
    // The first version's 0xEE lies outside 1 to 4 whether char is signed or not, so this also
    // proves that a writer's save replaced it.
    EXPECT_GE(version, 1);
    EXPECT_LE(version, kWriters);
    EXPECT_EQ(file.substr(kHeader), std::string(32768, version));
    EXPECT_EQ(ruxatest::listDir(root.path() + "/").size(), 4u) << "temporary files left";
}

// Uses no fixture and so sets up no camera root: the process must stop before a file is touched.
// EXPECT_DEATH runs the call in a child and looks for the text in its standard error. The payload
// can be 16 bytes because it must never be read.
TEST(FileDeathTest, SavingAHeaderOfNoKindStopsTheProcess) {
    SYSL_PRM_HEADER ph;
    memset(&ph, 0, sizeof ph);
    memcpy(ph.fourcc, "XXXX", 4);
    char payload[16] = {0};
    EXPECT_DEATH(nsp_save_to_file("/never.prm", &ph, payload), "size != 0");
}

}  // namespace
}  // namespace sysparamtest
