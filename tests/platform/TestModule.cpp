// A module for the loader's tests: one entry with a known answer.

extern "C" __attribute__((visibility("default"))) int korvinta_test_answer() {
    return 42;
}
