// The timing test "EmptyExportImport": exports an empty scene to "test.vyk"
// in the working directory, imports it into a second scene and removes the
// file, once per iteration.
#pragma once

#include <cstdint>
#include <string>

// Runs count iterations (10 for a negative count) and returns the mean
// whole-millisecond time of one iteration as JSON. Fails with "Failed to
// initialize exporter", "Failed to initialize importer" or "Failed to destroy
// file", stopping at the first failure.
std::string EmptyExportImportTest(int32_t count);
