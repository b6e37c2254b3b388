// What ties a results file to its run: the report's stamp and a digest of the files the run
// read. The digest is FNV-1a over 64 bits, not cryptographic: it only tells a results file left
// by an earlier run from one that belongs to the present files.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace granul {

// "fnv1a64:" and 16 hex digits over each file's bytes followed by its length (so that moving
// bytes from one file to the next changes the digest); none when a file cannot be read.
std::optional<std::string> files_digest(const std::vector<std::string>& paths);

// The paths as the results file records them: absolute, so that a viewer started elsewhere
// finds them.
std::vector<std::string> recorded_paths(const std::vector<std::string>& paths);

}  // namespace granul
