#pragma once

#include <string>
#include <vector>

// The interface languages the device service hands out with their word tables.
namespace words {

struct Entry {
    const char *key;
    const char *en;
    const char *fr;
    const char *es;
};

const std::vector<Entry> &table();

// The "languages" list of the authentication answer (a JSON text).
const std::string &languagesJson();

} // namespace words
