// The main of a benchmark group: runs the bench_<page>.cpp it is asked for
// (see tests/support/program_pages.h).

#include "support/program_pages.h"

int main(int argc, char** argv) {
    return program_pages::run(argc, argv, "bench_");
}
