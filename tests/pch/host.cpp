// Compiles nothing of its own: the target exists to build the precompiled headers that the test
// binaries reuse (cmake/rz.cmake, rz_use_test_pch).
