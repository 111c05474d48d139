// What a load and a save at exit do for each kind of thing that can stand at
// a data file's path: only a regular file is read; a save goes through links
// to their target and never puts a file in place of anything else.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "temp_run_tree.h"

struct DataPathCase {
    const char* label;
    DataPathKind kind;
    bool loads;  // what the file holds, else what a missing file gives
    bool saves;  // the save lands on the file the path names, else nothing changes
};

// A file the player can write but not read: a replay slot is still theirs to
// replace; the profile is kept, as it holds settings the run never saw.
inline std::vector<DataPathCase> dataPathCases(bool unreadableIsSaved) {
    return {
        {"regular file", DataPathKind::File, true, true},
        {"folder", DataPathKind::Folder, false, false},
        {"fifo", DataPathKind::Fifo, false, false},
        {"link to a link to a file", DataPathKind::LinkToFile, true, true},
        {"link to a folder", DataPathKind::LinkToFolder, false, false},
        {"link to a device", DataPathKind::LinkToDevice, false, false},
        {"dangling link", DataPathKind::DanglingLink, false, true},
        {"unreadable file", DataPathKind::Unreadable, false, unreadableIsSaved},
    };
}

// Puts bytes at data/<name> as the case says and runs loadAndSave, whose
// result it returns. A save that lands is handed to checkSaved and must say
// nothing; one that does not must say one line naming the file. Either way
// nothing else in the tree changes.
inline int runDataPathCase(const DataPathCase& c, const std::string& name, const std::vector<unsigned char>& bytes,
                           const std::function<int()>& loadAndSave,
                           const std::function<void(const std::vector<unsigned char>&)>& checkSaved) {
    TempRunTree run;
    const std::string target = run.placeAtData(c.kind, name, bytes);
    auto before = run.listing();
    std::string err;
    alarm(20);  // a load that blocked on the fifo would end the run rather than hang it
    const int loaded = run.runTellingStderr(c.kind, name, loadAndSave, &err);
    alarm(0);
    EXPECT_NE(loaded, CouldStillRead) << "the file could be read: nothing tested";
    auto after = run.listing();
    if (c.saves) {
        EXPECT_EQ(err, "");
        checkSaved(TempRunTree::readFile(run.root / target));
        before.erase(target);
        after.erase(target);
    } else {
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(name), std::string::npos) << err;
    }
    EXPECT_EQ(after, before);
    return loaded;
}
