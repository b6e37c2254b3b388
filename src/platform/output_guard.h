// The checks of a command's outputs before anything is read or written: an existing file is
// written over only when the user said so, and an input never, whatever path leads to it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace granul {

// The message refusing the first output that may not be written, or an empty text: one that
// is the same file as an input (same device and inode, so a link or a second path to it is
// caught), even with `force`; without `force`, one that exists, a link in its place included
// (a link whose target is missing, too).
std::string output_refusal(const std::vector<std::filesystem::path>& outputs,
                           const std::vector<std::filesystem::path>& inputs, bool force);

}  // namespace granul
