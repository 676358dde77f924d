#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The functions of the shared objects this process loaded from one directory, read from their
// files' symbol tables: also the hidden ones, which the loader's own lookup cannot name.
class Symbols
{
public:
    struct Range
    {
        std::uintptr_t start = 0, end = 0;
        bool holds(std::uintptr_t address) const { return address >= start && address < end; }
    };

    // Every object loaded from a file under the directory; empty when none is loaded yet.
    static Symbols loadedFrom(const std::string& directory);

    // Where the function of this mangled name and its split-off parts (".cold") lie in memory.
    std::vector<Range> find(const std::string& mangled) const;

    // The demangled name of the function holding the address and the offset into it; empty
    // when no object here holds it.
    std::string describe(std::uintptr_t address) const;

    bool empty() const { return functions.empty(); }

private:
    struct Function
    {
        Range range;
        std::string name;
    };
    void read(const std::string& path, std::uintptr_t base);

    std::vector<Function> functions;
};
