// A shared library without a module entry, for the loader's tests.
extern "C" __attribute__((visibility("default"))) int veltrona_plain_answer() {
    return 42;
}
