#pragma once
// The names in one folder, listed once when the object is made, in the order
// the system returns them ("." and ".." left out). Used for the user pattern
// folder and for the skin folders of the settings pages.

#include <string>
#include <vector>

class DirListing {
public:
    explicit DirListing(const std::string& path);  // raises path + ": dir not found."

    const std::vector<std::string>& names() const { return entries; }
    std::vector<std::string>::const_iterator begin() const { return entries.begin(); }
    std::vector<std::string>::const_iterator end() const { return entries.end(); }

private:
    std::vector<std::string> entries;
};
