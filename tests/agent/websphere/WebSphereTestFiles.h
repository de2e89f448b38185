// What the configuration-services tests read back from the files the scripts and the client
// wrote: the whole file as text, empty when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}
