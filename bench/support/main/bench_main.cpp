// The main of a benchmark group: runs the bench_<page>.cpp it is asked for
// (see tests/support/program_pages.h), or the ordinary users a benchmark
// starts in a process of their own (support/other_users.h).

#include "support/other_users.h"
#include "support/program_pages.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--other-users") == 0)
        return bench::otherUsersMain(argc, argv);
    return program_pages::run(argc, argv, "bench_");
}
