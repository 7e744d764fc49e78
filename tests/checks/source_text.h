// Reading C++ source text for the checks in this folder: what is code,
// where a bracketed group ends, the files below a folder.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace source_text {

namespace fs = std::filesystem;

inline bool isIdent(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments and the insides of string and character literals
// turned into spaces (line breaks kept), so neither hides nor fakes code.
inline std::string codeOnly(const std::string& s) {
    std::string out = s;
    const size_t n = s.size();
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    size_t i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            const size_t end = s.find('\n', i);
            blank(i, end == std::string::npos ? n : end);
            i = end == std::string::npos ? n : end;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == '"') {
            // A raw string: R"delim( … )delim", R alone or after an encoding prefix.
            size_t word = i;
            while (word > 0 && isIdent(s[word - 1])) --word;
            const std::string prefix = s.substr(word, i - word);
            const bool raw = prefix == "R" || prefix == "uR" || prefix == "UR" || prefix == "LR" ||
                             prefix == "u8R";
            if (raw) {
                const size_t open = s.find('(', i + 1);
                if (open == std::string::npos)
                    break;
                const std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
                const size_t end = s.find(close, open + 1);
                const size_t stop = end == std::string::npos ? n : end + close.size();
                blank(i + 1, stop - 1);
                i = stop;
                continue;
            }
            size_t k = i + 1;
            while (k < n && s[k] != '"' && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else if (c == '\'') {
            // A digit separator (1'000) belongs to a number.
            size_t start = i;
            while (start > 0 && (isIdent(s[start - 1]) || s[start - 1] == '\'')) --start;
            if (start < i && std::isdigit(static_cast<unsigned char>(s[start]))) {
                ++i;
                continue;
            }
            size_t k = i + 1;
            while (k < n && s[k] != '\'' && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

inline size_t skipSpace(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// The end (one past the closing bracket) of the group opening at `i`, or npos.
inline size_t groupEnd(const std::string& s, size_t i) {
    std::string closers;
    for (size_t k = i; k < s.size(); ++k) {
        const char c = s[k];
        if (c == '(' || c == '[' || c == '{')
            closers.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
        else if (c == ')' || c == ']' || c == '}') {
            if (closers.empty() || closers.back() != c)
                return std::string::npos;
            closers.pop_back();
            if (closers.empty())
                return k + 1;
        }
    }
    return std::string::npos;
}

inline std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every .cpp and .h below `dir`, sorted.
inline std::vector<fs::path> sourcesBelow(const fs::path& dir) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The line (from 1) of offset `at` in `s`.
inline int lineOf(const std::string& s, size_t at) {
    return int(std::count(s.begin(), s.begin() + at, '\n')) + 1;
}

// A check's cases file: the lines flaggedLines(text) reports must be exactly
// those marked "expect: flagged" (and there must be some).
template <typename FlaggedLines>
int checkCases(const fs::path& file, FlaggedLines flaggedLines) {
    const std::string text = read(file);
    std::set<int> expected;
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n)
        if (line.find("expect: flagged") != std::string::npos)
            expected.insert(n);
    if (expected.empty()) {
        std::cerr << file.string() << ": no line is marked \"expect: flagged\"\n";
        return 1;
    }
    const std::set<int> flagged = flaggedLines(text);
    int wrong = 0;
    for (int n : expected)
        if (!flagged.count(n)) {
            std::cerr << file.string() << ":" << n << ": not flagged\n";
            ++wrong;
        }
    for (int n : flagged)
        if (!expected.count(n)) {
            std::cerr << file.string() << ":" << n << ": flagged, but should not be\n";
            ++wrong;
        }
    if (wrong)
        return 1;
    std::cout << expected.size() << " flagged, as marked\n";
    return 0;
}

}  // namespace source_text
