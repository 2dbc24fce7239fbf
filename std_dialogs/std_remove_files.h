// The part files the standard-part dialog's Remove takes out of the project folder (see
// std_remove_files.cpp): deleted when no saved part of their folder places them, else at a later
// save of this session once none does.
#pragma once

#include <string>
#include <vector>

namespace ortz {

// Deletes the part files of a removed standard part that no saved part of their folder places, in
// the folder's turn of its writers; the others are deleted at a later save of this session once no
// saved part places them. The user is told what is kept, and at a save what was deleted.
void remove_part_files(const std::vector<std::string>& files);

// The part files of the project folder whose deletion an earlier run left waiting (a run stopped
// before the save after which no saved part used them): judged again, deleted or told as Remove
// does, and waiting for this run's saves when a saved part still uses them.
void settle_removed_part_files();

// The part files whose deletion waits for a save (tests).
std::vector<std::string> part_files_waiting_removal();

} // namespace ortz
