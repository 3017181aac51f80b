// Which folders hold runs: a station's folder holds kvz.cfg or a run's files (answer, score
// and time files, journals); a folder above the stations holds neither, only folders that do.
// kvz-export and kvz-report refuse such a folder unless asked to look beneath it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Whether the folder holds kvz.cfg or a file of a run (a station's folder with no run yet
// holds kvz.cfg).
bool holdsRunFiles(const std::filesystem::path& folder);

// Every folder at or beneath `folder` that holds kvz.cfg or a file of a run, the folder
// itself first, then the others in the order of their paths; links to folders are not
// followed, and folders that cannot be read are passed over.
std::vector<std::filesystem::path> runFoldersBeneath(const std::filesystem::path& folder);

// How a message names a path of the command line (`given`, the path it stands for):
// as given, or under pseudonyms by a name that tells nothing of it.
using PathNaming =
    std::function<std::string(const std::filesystem::path& path, const std::string& given)>;

// Why a folder given is no folder of runs: "FOLDER: ... here" with, when folders beneath it
// hold runs, how to take them; "" when it is one. The folders are named by `naming`, if given.
std::string notRunFolderMessage(const std::filesystem::path& folder, const std::string& given,
                                const std::string& recursiveOption, const PathNaming& naming = {});
