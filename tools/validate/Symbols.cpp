/*
 * Turns the symbol tables of loaded shared objects into named address ranges that can be searched
 * by name or by address. Loading runs in two steps: the loader is asked for each object's path and
 * load address, then each matching file is read again from disk and its function symbols join one
 * list. Both lookups scan that list. It is not refreshed, so objects loaded afterwards call for a
 * new instance.
 */
#include "tools/validate/Symbols.h"

#include <cxxabi.h>
#include <elf.h>
#include <fstream>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
struct Loaded
{
    std::string directory;
    std::vector<std::pair<std::string, std::uintptr_t>> objects;
};

// Callback of dl_iterate_phdr. The match is on the text of the path, so the directory must be
// spelled as the loader spells its names.
int collect(dl_phdr_info* info, std::size_t, void* data)
{
    auto& loaded = *static_cast<Loaded*>(data);
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (name.rfind(loaded.directory, 0) == 0)
        loaded.objects.emplace_back(name, info->dlpi_addr);
    return 0;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which read() then rejects by its size.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string demangled(const std::string& name)
{
    int status = 0;
    // The demangler allocates with malloc, hence free as the deleter. A plain C name fails to
    // demangle and comes back unchanged.
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text != nullptr ? std::string(text.get()) : name;
}
} // namespace

Symbols Symbols::loadedFrom(const std::string& directory)
{
    Loaded loaded{directory, {}};
    dl_iterate_phdr(collect, &loaded);
    Symbols symbols;
    for (const auto& [path, base] : loaded.objects)
        symbols.read(path, base);
    return symbols;
}

void Symbols::read(const std::string& path, std::uintptr_t base)
{
    const auto file = readFile(path);
    if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
        file[EI_CLASS] != ELFCLASS64)
        return;
    const auto at = [&](std::size_t offset, std::size_t size) { return offset + size <= file.size(); };
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    for (int i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr section;
        const auto offset = header.e_shoff + (std::size_t)i * header.e_shentsize;
        if (!at(offset, sizeof section))
            return;
        std::memcpy(&section, file.data() + offset, sizeof section);
        // For a symbol table, sh_link is the index of the section holding its names.
        if (section.sh_type != SHT_SYMTAB || section.sh_link >= header.e_shnum)
            continue;
        Elf64_Shdr strings;
        const auto stringsAt = header.e_shoff + (std::size_t)section.sh_link * header.e_shentsize;
        if (!at(stringsAt, sizeof strings))
            return;
        std::memcpy(&strings, file.data() + stringsAt, sizeof strings);
        for (std::size_t s = 0; s + sizeof(Elf64_Sym) <= section.sh_size; s += sizeof(Elf64_Sym))
        {
            Elf64_Sym symbol;
            if (!at(section.sh_offset + s, sizeof symbol))
                return;
            std::memcpy(&symbol, file.data() + section.sh_offset + s, sizeof symbol);
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 ||
                symbol.st_name >= strings.sh_size || !at(strings.sh_offset + symbol.st_name, 1))
                continue;
            const auto* name = file.data() + strings.sh_offset + symbol.st_name;
            const auto start = base + symbol.st_value;
            // Symbol values are relative to the load address. A symbol of size zero still gets one
            // byte, so its own start is found: base 0x7000 and value 0x120 give 0x7120 to 0x7121.
            functions.push_back(
                {{start, start + std::max<std::uintptr_t>(symbol.st_size, 1)},
                 std::string(name, strnlen(name, file.size() - (std::size_t)(name - file.data())))});
        }
    }
}

std::vector<Symbols::Range> Symbols::find(const std::string& mangled) const
{
    std::vector<Range> ranges;
    for (const auto& f : functions)
        if (f.name == mangled || f.name.rfind(mangled + ".", 0) == 0)
            ranges.push_back(f.range);
    return ranges;
}

std::string Symbols::describe(std::uintptr_t address) const
{
    for (const auto& f : functions)
        if (f.range.holds(address))
        {
            char offset[32];
            std::snprintf(offset, sizeof offset, "+0x%zx", (std::size_t)(address - f.range.start));
            return demangled(f.name) + offset;
        }
    return {};
}
