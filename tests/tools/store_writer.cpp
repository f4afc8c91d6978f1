// Child process for the store's crash-safety test: opens the store at argv[1] (checkpointing
// every argv[3] WAL frames when given) and writes
// iteration i = first, first+1, ... as  k<i> = i (int), f<i> = i / 4 (float), s<i> (string) and
// last = i, printing "<i>\n" only after all of them returned. The test kills it at a random
// moment and checks that everything it printed is in the file.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/store/sqlite_store.h"

namespace {

// One write() per line so a kill never leaves a counted line half in the pipe.
bool PrintLine(long i) {
    std::string line = std::to_string(i) + "\n";
    return write(STDOUT_FILENO, line.data(), line.size()) == ssize_t(line.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: store_writer <store file> <first index> [checkpoint frames]\n");
        return 2;
    }
    // Die with the test rather than write forever if it goes away.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 3;

    hs::SqliteStoreOptions options;
    if (argc == 4) options.checkpointFrames = int(std::strtol(argv[3], nullptr, 10));
    auto opened = hs::SqliteStore::Open(argv[1], options);
    if (!opened.ok()) {
        std::fprintf(stderr, "store_writer: %s\n", opened.error().c_str());
        return 1;
    }
    hs::SqliteStore& store = *opened.value();
    const long first = std::strtol(argv[2], nullptr, 10);
    // Bounded so a lost kill cannot fill the disk.
    for (long i = first; i < first + 1000000; ++i) {
        std::string index = std::to_string(i);
        store.SetInt("k" + index, int(i));
        store.SetFloat("f" + index, float(i) / 4.0f);
        store.SetString("s" + index, "value " + index + " \xE2\x9C\x93");
        store.SetInt("last", int(i));
        if (!PrintLine(i)) return 4;
    }
    return 0;
}
