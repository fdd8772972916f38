// The mask folder as provisioning tools read it (ruxacfg masks: each file's kind, size, digest,
// the keys that may choose it and do) and the dry run of an upload, which must judge a file as
// the upload does and touch nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "CfgProbe.h"
#include "JsonFlat.h"
#include "Sha2.h"
#include "SimCamera.h"

using ruxatest::cfg;
using ruxatest::everything;
using ruxatest::RunResult;
using ruxatest::SimCamera;

namespace {

const char kFolder[] = "/usr/local/tolvek/app/conf/data/ruxa/";

// The published vectors, and lengths around the padding's edges (55 bytes leave room for the
// length in the last block, 56 do not), fed whole and in uneven pieces.
TEST(Sha256, KnownDigestsWholeAndInPieces) {
    struct Case {
        std::string data;
        const char* hex;
    };
    std::string bytes;
    for (int i = 0; i < 768; ++i) {
        bytes += static_cast<char>(i % 256);
    }
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {bytes, "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tolvek::sha256Hex(c.data.data(), c.data.size()), c.hex) << c.data.size();
        tolvek::Sha256 pieces;
        size_t at = 0;
        for (size_t step = 1; at < c.data.size(); step = step * 3 % 97 + 1) {
            const size_t take = std::min(step, c.data.size() - at);
            pieces.update(c.data.data() + at, take);
            at += take;
        }
        EXPECT_EQ(pieces.hex(), c.hex) << c.data.size();
    }
}

// Every listed file with its bytes' digest and size, the keys of its kind, the keys and the
// common mask that chose it; files that are no mask (a link, a text, another extension) are
// left out, as the choices' own listing leaves them out.
TEST(RuxacfgMasks, ListsFilesDigestsAndChoices) {
    SimCamera cam;
    ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
    const std::string folder = cam.root().local(kFolder);
    const std::string vmsk = ruxatest::readFile(folder + "vmsk_sample.dat");
    std::string other = vmsk;
    other.back() = static_cast<char>(other.back() ^ 0x5a);
    ASSERT_EQ(ruxatest::runWithInput({"ruxacfg", "upload", "site_1.dat", "-"}, other).status, 0);
    ASSERT_EQ(cfg({"set", "od.maskFile=site_1.dat", "od.detFile=vmsk_sample.dat"}).status, 0);
    ASSERT_EQ(cam.ruxactl({"-Q", "0,mada_sample.dat"}).status, 0);
    ASSERT_EQ(symlink((folder + "site_1.dat").c_str(), (folder + "link_1.dat").c_str()), 0);
    ruxatest::writeFile(folder + "notes.dat", "not a mask");
    ruxatest::writeFile(folder + "site_2.txt", vmsk);

    RunResult r = cfg({"masks", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ruxatest::JsonFlat flat;
    ASSERT_TRUE(flat.parse(r.out)) << r.out;
    const std::vector<std::string> names = {"mada_sample.dat", "site_1.dat",
                                            "vded_sample.dat", "vmsk_sample.dat",
                                            "vvmf_sample.dat", "vwnd_sample.dat"};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string at = "files[" + std::to_string(i) + "].";
        const std::string data = ruxatest::readFile(folder + names[i]);
        EXPECT_EQ(flat.values[at + "name"], names[i]);
        EXPECT_EQ(flat.values[at + "size"], std::to_string(data.size())) << names[i];
        EXPECT_EQ(flat.values[at + "sha256"], tolvek::sha256Hex(data.data(), data.size()))
            << names[i];
    }
    EXPECT_EQ(flat.values.count("files[6].name"), 0u) << r.out;
    EXPECT_EQ(flat.values["files[1].kind"], "VMSK");
    EXPECT_EQ(flat.values["files[1].keys[0]"], "od.maskFile");
    EXPECT_EQ(flat.values["files[1].keys[1]"], "od.detFile");
    EXPECT_EQ(flat.values["files[1].chosenBy[0]"], "od.maskFile");
    EXPECT_EQ(flat.values["files[3].chosenBy[0]"], "od.detFile");
    EXPECT_EQ(flat.values["files[2].keys[0]"], "fd.deadBandFile");
    EXPECT_EQ(flat.values["files[0].keys[0]"], "common.maskFile");
    EXPECT_EQ(flat.values["files[0].chosenBy[0]"], "common.maskFile");
    EXPECT_EQ(flat.values["files[0].commonMask"], "true");
    EXPECT_EQ(flat.values["files[1].commonMask"], "false");
    EXPECT_EQ(flat.values["choices.od.maskFile"], "site_1.dat");
    EXPECT_EQ(flat.values["choices.od.detFile"], "vmsk_sample.dat");
    EXPECT_EQ(flat.values["choices.fd.windFile"], "none");
    EXPECT_EQ(flat.values["choices.common.maskFile"], "mada_sample.dat");
    EXPECT_EQ(flat.values["cut"], "false");

    r = cfg({"masks"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "mada_sample.dat MADA 192 " +
                  tolvek::sha256Hex(ruxatest::readFile(folder + "mada_sample.dat").data(), 192) +
                  " common\nsite_1.dat VMSK 192 " + tolvek::sha256Hex(other.data(), other.size()) +
                  " od.maskFile\n");

    // A choice that cannot be read is an error, and the rest is listed all the same.
    cam.sim({"fail", "Preference_GetString:6:maskDataFile", "0xF8000100"});
    r = cfg({"masks", "--json"});
    EXPECT_EQ(r.status, 1);
    ASSERT_TRUE(flat.parse(r.out)) << r.out;
    EXPECT_EQ(flat.values.count("choices.od.maskFile"), 0u) << r.out;
    EXPECT_EQ(flat.values["choices.od.detFile"], "vmsk_sample.dat");
    EXPECT_EQ(flat.values["files[1].name"], "site_1.dat");
    EXPECT_NE(r.err.find("ruxacfg: cannot read od.maskFile"), std::string::npos) << r.err;
    EXPECT_EQ(flat.values["errors[0]"].rfind("cannot read od.maskFile", 0), 0u) << r.out;
}

// A dry run of an upload refuses what the upload refuses, in the same words and exit status,
// accepts what it accepts, and changes nothing either way; --json gives the file's kind, the
// keys that may choose it and its digest, so that a tool predicts a choice's refusal too.
TEST(RuxacfgMasks, UploadDryRunJudgesAsTheUploadDoes) {
    SimCamera cam;
    ASSERT_EQ(cam.ruxactl({"-b"}).status, 0);
    cam.sim({"viewer", "start", "OD"});
    const std::string folder = cam.root().local(kFolder);
    const std::string data = ruxatest::readFile(folder + "vmsk_sample.dat");
    const std::string file = cam.root().path() + "/upload.dat";
    ruxatest::writeFile(file, data);
    ruxatest::writeFile(file + ".bad", "XXXX" + data.substr(4));
    ruxatest::writeFile(file + ".big", std::string(70 * 1024, 'V'));
    ruxatest::writeFile(file + ".short", data.substr(0, 130));
    ASSERT_EQ(cfg({"upload", "area_1.dat", file}).status, 0);
    ASSERT_EQ(cfg({"set", "od.maskFile=area_1.dat"}).status, 0);
    ASSERT_EQ(cfg({"upload", "area_2.dat", file}).status, 0);

    const std::vector<std::vector<std::string>> cases = {
        {"area_1.dat", file},
        {"../area_3.dat", file},
        {"area_3.txt", file},
        {"area_3.dat", file + ".bad"},
        {"area_3.dat", file + ".big"},
        {"area_3.dat", file + ".short"},
        {"area_3.dat", file + ".absent"},
        {"area_2.dat", file},
        {"area_3.dat", file},
    };
    const std::string before = everything(cam) + ruxatest::readFile(folder + "area_1.dat");
    for (const std::vector<std::string>& c : cases) {
        RunResult dry = cfg({"upload", "--dry-run", c[0], c[1]});
        EXPECT_EQ(dry.out, "");
        EXPECT_EQ(everything(cam) + ruxatest::readFile(folder + "area_1.dat"), before);
        EXPECT_FALSE(ruxatest::exists(folder + "area_3.dat"));
        RunResult json = cfg({"upload", "--dry-run", "--json", c[0], c[1]});
        EXPECT_EQ(json.err, dry.err);
        EXPECT_EQ(json.status, dry.status);
        ruxatest::JsonFlat flat;
        ASSERT_TRUE(flat.parse(json.out)) << json.out;
        EXPECT_EQ(flat.values["ok"], dry.status == 0 ? "true" : "false") << json.out;
        EXPECT_EQ(flat.values["dryRun"], "true");
        const RunResult real = cfg({"upload", c[0], c[1]});
        EXPECT_EQ(real.status, dry.status) << c[0] << " " << c[1];
        EXPECT_EQ(real.err, dry.err) << c[0] << " " << c[1];
        if (real.status == 0) {
            EXPECT_EQ(flat.values["replaced"], c[0] == "area_2.dat" ? "true" : "false");
            EXPECT_EQ(flat.values["sha256"], tolvek::sha256Hex(data.data(), data.size()));
            EXPECT_EQ(flat.values["kind"], "VMSK");
            EXPECT_EQ(flat.values["keys[0]"], "od.maskFile");
            EXPECT_EQ(ruxatest::readFile(folder + c[0]), data);
        }
    }
    EXPECT_EQ(cfg({"upload", "--dry-run", "area_1.dat", file}).status, 1);

    // What the kind of a file tells: the common mask's key may choose a common mask, and a file
    // without a kind's code has no key.
    ruxatest::writeFile(file + ".mada", ruxatest::readFile(folder + "mada_sample.dat"));
    RunResult r = cfg({"upload", "--dry-run", "--json", "area_4.dat", file + ".mada"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"kind\": \"MADA\", \"keys\": [\"common.maskFile\"], "),
              std::string::npos)
        << r.out;
    r = cfg({"upload", "--dry-run", "--json", "area_4.dat", file + ".bad"});
    EXPECT_NE(r.out.find("\"kind\": null, \"keys\": [], "), std::string::npos) << r.out;
}

}  // namespace
