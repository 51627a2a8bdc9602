/*
 * Keeps registry-like keys in a text file and reads single integers from INI files. Nothing is
 * cached: each operation on the keys takes mutex_, parses the whole file into a map and works on
 * that, and a change then saves the whole map again. Key paths are normalised before they are
 * stored or looked up, while value names keep their spelling and are compared in upper case. The
 * INI reader parses its file separately and takes no lock.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/config.hpp"

namespace vireo::platform {

Config::~Config() = default;

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes above 127 may be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Blanks around the path, trailing backslashes and letter case don't count, so "Hkey\a\" and
// "HKEY\A" name the same key.
std::string normalisedKey(std::string_view key) {
    std::string out = upperAscii(trimmed(key));
    while (!out.empty() && out.back() == '\\') {
        out.pop_back();
    }
    return out;
}

std::string quotedValue(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        // A line break is written as backslash and n because the loader reads line by line; a raw
        // one would split the value.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + '"';
}

// Reads a quoted text at `pos`; returns the position after the closing quote.
size_t unquote(std::string_view line, size_t pos, std::string& out) {
    out.clear();
    if (pos >= line.size() || line[pos] != '"') {
        return std::string_view::npos;
    }
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            return pos + 1;
        }
        // A backslash makes the next character literal, except n, which becomes a line break; this
        // undoes quotedValue. A missing opening or closing quote gives npos.
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            if (c == 'n') {
                c = '\n';
            }
        }
        out += c;
    }
    return std::string_view::npos;
}

}  // namespace

FileConfig::FileConfig(Files& files, std::string registryFile)
    : files_(files), registryFile_(std::move(registryFile)) {}

// The value map keeps each name as written; lookups compare upper-cased names.
FileConfig::Keys FileConfig::loadLocked() const {
    Keys keys;
    const auto text = files_.readAll(registryFile_);
    // A file that can't be read counts as one without keys, which lets the first write create it.
    if (!text) {
        return keys;
    }
    std::istringstream in(*text);
    std::string line;
    Values* current = nullptr;
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == ';') {
            continue;
        }
        if (t.front() == '[' && t.back() == ']') {
            const std::string key = t.substr(1, t.size() - 2);
            // The header alone creates the key, so a key without values survives a load and save.
            // A repeated header adds to the same values.
            current = &keys[normalisedKey(key)];
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        std::string name;
        size_t pos = 0;
        // An unquoted @ stands for the default value, whose name stays empty; saveLocked writes it
        // back the same way.
        if (t[0] == '@') {
            pos = 1;
        } else {
            pos = unquote(t, 0, name);
            if (pos == std::string_view::npos) {
                continue;
            }
        }
        if (pos >= t.size() || t[pos] != '=') {
            continue;
        }
        std::string value;
        // Only quoted text is taken, and a later line with the same name wins. Comments and lines
        // that don't parse are not kept in the map, so the next save leaves them out.
        if (unquote(t, pos + 1, value) != std::string_view::npos) {
            (*current)[name] = value;
        }
    }
    return keys;
}

bool FileConfig::saveLocked(const Keys& keys) {
    std::string text = "; Vireo platform configuration\n";
    for (const auto& [key, values] : keys) {
        text += "\n[" + key + "]\n";
        for (const auto& [name, value] : values) {
            text += (name.empty() ? std::string("@") : quotedValue(name)) + "=" +
                    quotedValue(value) + "\n";
        }
    }
    // The new text goes to a neighbouring file first and replaces the old one by a rename, so a
    // failed write leaves the old file untouched. The error_code form reports a failed rename
    // without throwing.
    const std::string temporary = registryFile_ + ".new";
    if (!files_.writeAll(temporary, text)) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(files_.nativePath(temporary), files_.nativePath(registryFile_), error);
    return !error;
}

bool FileConfig::keyExists(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const std::string wanted = normalisedKey(key);
    const Keys keys = loadLocked();
    if (keys.count(wanted) != 0) {
        return true;
    }
    // A key also exists when only something below it is stored: with "A\B\C" in the map, "A\B" is
    // found. The map is sorted, so the first entry not less than "A\B\" decides; the backslash
    // keeps "A\BC" from matching.
    const std::string below = wanted + "\\";
    const auto it = keys.lower_bound(below);
    return it != keys.end() && it->first.compare(0, below.size(), below) == 0;
}

std::optional<std::string> FileConfig::readString(std::string_view key,
                                                  std::string_view name) const {
    std::lock_guard lock(mutex_);
    const Keys keys = loadLocked();
    const auto it = keys.find(normalisedKey(key));
    if (it == keys.end()) {
        return std::nullopt;
    }
    const std::string wanted = upperAscii(name);
    // Names are stored as written, so a direct map lookup would miss other spellings; hence the
    // scan.
    for (const auto& [valueName, value] : it->second) {
        if (upperAscii(valueName) == wanted) {
            return value;
        }
    }
    return std::nullopt;
}

bool FileConfig::writeString(std::string_view key, std::string_view name, std::string_view value) {
    std::lock_guard lock(mutex_);
    Keys keys = loadLocked();
    Values& values = keys[normalisedKey(key)];
    const std::string wanted = upperAscii(name);
    // Removes other spellings of the name first: writing "MODE" over "Mode" leaves one value,
    // under the new spelling.
    std::erase_if(values, [&](const auto& entry) { return upperAscii(entry.first) == wanted; });
    values[std::string(name)] = std::string(value);
    return saveLocked(keys);
}

bool FileConfig::deleteTree(std::string_view key) {
    std::lock_guard lock(mutex_);
    Keys keys = loadLocked();
    const std::string wanted = normalisedKey(key);
    const std::string below = wanted + "\\";
    // Deleting "A\B" takes "A\B\C" along but leaves "A\BC".
    const size_t removed = std::erase_if(keys, [&](const auto& entry) {
        return entry.first == wanted || entry.first.compare(0, below.size(), below) == 0;
    });
    // When nothing matched, the file is not rewritten. False can also mean that the save failed.
    return removed > 0 && saveLocked(keys);
}

int FileConfig::readProfileInt(std::string_view iniPath, std::string_view section,
                               std::string_view key, int fallback) const {
    const auto text = files_.readAll(iniPath);
    if (!text) {
        return fallback;
    }
    std::istringstream in(*text);
    std::string line;
    bool inSection = false;
    const std::string wantedSection = upperAscii(section);
    const std::string wantedKey = upperAscii(key);
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        if (!t.empty() && t.front() == '[') {
            // Text after the closing bracket is ignored. A header without one ends the current
            // section and opens none.
            const auto close = t.find(']');
            inSection =
                close != std::string::npos &&
                upperAscii(trimmed(std::string_view(t).substr(1, close - 1))) == wantedSection;
            continue;
        }
        const auto equals = t.find('=');
        // The first match decides, even if its value holds no number; a section that appears twice
        // is searched in both places.
        if (!inSection || equals == std::string::npos ||
            upperAscii(trimmed(std::string_view(t).substr(0, equals))) != wantedKey) {
            continue;
        }
        const std::string value = trimmed(std::string_view(t).substr(equals + 1));
        const char* first = value.data();
        const char* last = first + value.size();
        // from_chars accepts a minus sign but not a plus, so the plus is skipped here. Reading
        // stops at the first character that isn't a digit: "+12, 5" gives 12.
        if (first != last && *first == '+') {
            ++first;
        }
        int number = 0;
        std::from_chars(first, last, number);  // no digits: 0, as the platform reads it
        return number;
    }
    return fallback;
}

}  // namespace vireo::platform
