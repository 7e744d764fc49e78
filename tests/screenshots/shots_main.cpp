// The main of the screenshot program: runs the shot_<page>.cpp it is asked
// for (see support/program_pages.h).

#include "support/program_pages.h"

int main(int argc, char** argv) {
    return program_pages::run(argc, argv, "shot_");
}
