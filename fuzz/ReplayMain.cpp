// Runs a fuzz target's entry point over saved inputs without the fuzzing engine, so that the
// ordinary build (and its sanitizer build) replays the corpus and every regression input.
// Arguments are folders (every file in them, in name order) or single files; a folder that does
// not exist holds no input. Replaying nothing at all is a failure: the paths must be wrong.
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool readInput(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    out->clear();
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
        out->insert(out->end(), chunk, chunk + n);
    }
    bool ok = ferror(f) == 0;
    fclose(f);
    return ok;
}

// Hands the input over in a block of exactly its size, as the fuzzing engine does, so that the
// address sanitizer sees any read past its end.
bool replay(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!readInput(path, &bytes)) {
        fprintf(stderr, "cannot read %s: %s\n", path.c_str(), strerror(errno));
        return false;
    }
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() == 0 ? 1 : bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    fprintf(stderr, "replaying %s\n", path.c_str());
    LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    return true;
}

bool folderFiles(const std::string& folder, std::vector<std::string>* files) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        fprintf(stderr, "cannot open %s: %s\n", folder.c_str(), strerror(errno));
        return false;
    }
    while (const struct dirent* entry = readdir(dir)) {
        std::string path = folder + "/" + entry->d_name;
        struct stat st;
        if (entry->d_name[0] != '.' && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            files->push_back(path);
        }
    }
    closedir(dir);
    std::sort(files->begin(), files->end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            if (errno == ENOENT) {
                continue;  // a target without regression inputs has no such folder
            }
            fprintf(stderr, "cannot use %s: %s\n", argv[i], strerror(errno));
            return 1;
        }
        std::vector<std::string> files;
        if (S_ISDIR(st.st_mode)) {
            if (!folderFiles(argv[i], &files)) {
                return 1;
            }
        } else {
            files.push_back(argv[i]);
        }
        for (const std::string& file : files) {
            if (!replay(file)) {
                return 1;
            }
            ++replayed;
        }
    }
    printf("%zu inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
