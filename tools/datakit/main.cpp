// velmora-datakit OUT: writes a sample install folder into OUT.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/datakit/datakit.h"

// Makes the output folder and runs the registered writers on it; the exit code is 2 for wrong
// usage and 1 for any other failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-datakit OUT\n");
        return 2;
    }
    if (!datakit::MakeDirs(argv[1])) {
        std::fprintf(stderr, "velmora-datakit: cannot make %s\n", argv[1]);
        return 1;
    }
    char abs[PATH_MAX];
    // realpath needs an existing path, so the folder is made first.
    if (!realpath(argv[1], abs)) return 1;
    std::string out = abs;
    int failed = 0;
    for (const datakit::Writer& w : datakit::Writers()) {
        // A failed writer does not stop the later ones.
        if (!w.fn(out)) {
            std::fprintf(stderr, "velmora-datakit: %s failed\n", w.name);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
