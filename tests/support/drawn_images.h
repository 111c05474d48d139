// Names for image handles, so a test can read the images the game drew as
// "name+frame@x,y" instead of bare handle numbers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "recording_kit.h"

inline std::map<int, std::string> handleNames;

// Gives every frame of a sheet its own handle, base + frame, named after it.
inline void nameSheet(int* sheet, int size, int base, const char* name) {
    for (int i = 0; i < size; i++) {
        sheet[i] = base + i;
        handleNames[base + i] = name + std::to_string(i);
    }
}

// "image@x,y" for every DrawGraphAt, in order.
inline std::vector<std::string> drawn() {
    std::vector<std::string> out;
    for (const KitCall& c : callsTo("DrawGraphAt")) {
        auto it = handleNames.find(c.args[2]);
        // Appended rather than "?" + ...: GCC 12 warns falsely (-Wrestrict) on that at -O2.
        std::string name = it == handleNames.end() ? std::string("?").append(std::to_string(c.args[2])) : it->second;
        out.push_back(name + "@" + std::to_string(c.args[0]) + "," + std::to_string(c.args[1]));
    }
    return out;
}
