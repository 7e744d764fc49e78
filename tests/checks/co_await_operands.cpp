// Finds a conditional (?:) written inside the operand of a co_await:
//
//     co_await refuse(title, locked ? std::optional<QString>(text) : std::nullopt);
//
// g++ 12 releases the temporary such a conditional makes twice (heap
// corruption, or an abort in malloc), so the value is named first and the
// name is awaited. What is not the operand is left alone: a conditional on
// the awaited result (co_await f() ? a : b), inside a lambda's body, in a
// comment or in a string.
//
//   check_co_await_operands DIR...        every .cpp and .h below the folders;
//                                         exit 1 and one line a finding
//   check_co_await_operands --cases FILE  the findings must be exactly the
//                                         lines marked "expect: flagged"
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

namespace {

namespace fs = std::filesystem;

bool isIdent(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments and the insides of string and character literals
// turned into spaces (line breaks kept), so neither hides nor fakes code.
std::string codeOnly(const std::string& s) {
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

size_t skipSpace(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// The end (one past the closing bracket) of the group opening at `i`, or npos.
size_t groupEnd(const std::string& s, size_t i) {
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

// Template arguments opening at `i` (a '<' after a name), as far as they can
// be told from a comparison: balanced, and followed by '(', '{' or "::".
size_t templateEnd(const std::string& s, size_t i) {
    int depth = 0;
    for (size_t k = i; k < s.size(); ++k) {
        const char c = s[k];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            if (--depth == 0) {
                const size_t next = skipSpace(s, k + 1);
                if (next < s.size() &&
                    (s[next] == '(' || s[next] == '{' || s.compare(next, 2, "::") == 0))
                    return k + 1;
                return std::string::npos;
            }
        } else if (c == '(' || c == '[') {
            const size_t end = groupEnd(s, k);
            if (end == std::string::npos)
                return std::string::npos;
            k = end - 1;
        } else if (c == ';' || c == '{' || c == '}' || c == ')') {
            return std::string::npos;
        }
    }
    return std::string::npos;
}

// The operand of the co_await whose keyword ends at `i`: a unary expression
// (prefix operators, then a name or a bracketed group followed by calls,
// subscripts, member accesses and template arguments).
size_t operandEnd(const std::string& s, size_t i) {
    i = skipSpace(s, i);
    while (i < s.size() && std::string("*&!~+-").find(s[i]) != std::string::npos)
        i = skipSpace(s, i + 1);
    bool afterName = false;
    while (i < s.size()) {
        const char c = s[i];
        if (isIdent(c)) {
            while (i < s.size() && isIdent(s[i])) ++i;
            afterName = true;
        } else if (s.compare(i, 2, "::") == 0 || s.compare(i, 2, "->") == 0) {
            i += 2;
            afterName = false;
        } else if (c == '.') {
            ++i;
            afterName = false;
        } else if (c == '(' || c == '[' || (c == '{' && afterName)) {
            const size_t end = groupEnd(s, i);
            if (end == std::string::npos)
                return s.size();
            i = end;
            afterName = false;
        } else if (c == '<' && afterName) {
            const size_t end = templateEnd(s, i);
            if (end == std::string::npos)
                return i;
            i = end;
            afterName = false;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            const size_t next = skipSpace(s, i);
            if (next >= s.size())
                return s.size();
            const char d = s[next];
            // Only what continues the postfix expression crosses the space.
            if (d == '(' || d == '[' || d == '.' || s.compare(next, 2, "->") == 0 ||
                s.compare(next, 2, "::") == 0 || (d == '{' && afterName) ||
                (d == '<' && afterName && templateEnd(s, next) != std::string::npos))
                i = next;
            else
                return i;
        } else {
            return i;
        }
    }
    return i;
}

// The bodies of the lambdas written in [from, to): code that runs elsewhere.
std::vector<std::pair<size_t, size_t>> lambdaBodies(const std::string& s, size_t from, size_t to) {
    std::vector<std::pair<size_t, size_t>> bodies;
    for (size_t i = from; i < to; ++i) {
        if (s[i] != '[')
            continue;
        size_t p = i;
        while (p > from && std::isspace(static_cast<unsigned char>(s[p - 1]))) --p;
        const char before = p > from ? s[p - 1] : '(';
        if (isIdent(before) || before == ')' || before == ']')
            continue;  // a subscript
        size_t k = groupEnd(s, i);
        if (k == std::string::npos || k > to)
            continue;
        k = skipSpace(s, k);
        if (k < to && s[k] == '(') {
            k = groupEnd(s, k);
            if (k == std::string::npos || k > to)
                continue;
        }
        while (k < to && s[k] != '{' && s[k] != ';' && s[k] != ',' && s[k] != ')') ++k;
        if (k >= to || s[k] != '{')
            continue;
        const size_t end = groupEnd(s, k);
        if (end == std::string::npos || end > to)
            continue;
        bodies.emplace_back(k, end);
        i = end - 1;
    }
    return bodies;
}

struct Finding {
    int line;
    std::string text;
};

std::vector<Finding> findingsIn(const std::string& source) {
    const std::string s = codeOnly(source);
    std::vector<Finding> found;
    const std::string keyword = "co_await";
    for (size_t at = s.find(keyword); at != std::string::npos; at = s.find(keyword, at + 1)) {
        const size_t after = at + keyword.size();
        if ((at > 0 && isIdent(s[at - 1])) || (after < s.size() && isIdent(s[after])))
            continue;
        const size_t end = operandEnd(s, after);
        const auto bodies = lambdaBodies(s, after, end);
        for (size_t q = after; q < end; ++q) {
            if (s[q] != '?')
                continue;
            const bool inLambda = std::any_of(bodies.begin(), bodies.end(), [q](const auto& b) {
                return q > b.first && q < b.second;
            });
            if (inLambda)
                continue;
            std::string text = source.substr(at, end - at);
            std::replace(text.begin(), text.end(), '\n', ' ');
            text.erase(std::unique(text.begin(), text.end(),
                                   [](char a, char b) { return a == ' ' && b == ' '; }),
                       text.end());
            found.push_back({int(std::count(s.begin(), s.begin() + at, '\n')) + 1, text});
            break;
        }
    }
    return found;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cases file: its findings must be exactly its marked lines.
int checkCases(const fs::path& file) {
    const std::string text = read(file);
    std::set<int> expected;
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n)
        if (line.find("expect: flagged") != std::string::npos)
            expected.insert(n);
    std::set<int> flagged;
    for (const Finding& f : findingsIn(text)) flagged.insert(f.line);
    if (expected.empty()) {
        std::cerr << file.string() << ": no line is marked \"expect: flagged\"\n";
        return 1;
    }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--cases")
        return checkCases(argv[2]);
    if (argc < 2) {
        std::cerr << "usage: check_co_await_operands DIR... | --cases FILE\n";
        return 2;
    }
    int files = 0;
    int findings = 0;
    for (int a = 1; a < argc; ++a) {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(argv[a])) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        for (const fs::path& p : paths) {
            ++files;
            for (const Finding& f : findingsIn(read(p))) {
                std::cout << p.string() << ":" << f.line
                          << ": a conditional inside co_await's operand; name it first: " << f.text
                          << "\n";
                ++findings;
            }
        }
    }
    if (findings)
        return 1;
    std::cout << files << " files, no conditional inside a co_await's operand\n";
    return 0;
}
