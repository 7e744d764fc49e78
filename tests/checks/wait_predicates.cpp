// Finds a wait whose predicate reads a widget or object through a raw
// pointer that the wait does not watch:
//
//     auto* receipt = openDialog<GoodsReceiptDialog>(sheet);
//     receipt->saveButton()->click();
//     QVERIFY(test::waitUntil([&] { return !receipt->isVisible(); }));
//
// The product may delete what the pointer points at while the test waits (a
// dialog's deleteLater once it is accepted); on a busy machine the hide and
// the delete fall into one turn of the event loop and the next poll reads
// freed memory. Such a wait names the objects it reads, and the helper in
// tests/support/coro.h holds them through QPointer:
//
//     QVERIFY(test::waitClosed(receipt));                       // hidden or deleted
//     QVERIFY(test::waitUntil({screen}, [&] { return screen->isReady(); }));
//
// A pointer is raw when its declaration in the file reads `T* name` (or
// `T *name`, `auto* name`); a QPointer, a reference or an object is not. The
// polls are test::waitUntil, QTest::qWaitFor and the QTRY_ macros (which
// cannot watch: a raw pointer in them is refused). Not seen: a pointer
// declared `auto name = …` (its type is not in the text), a predicate named
// before the wait, a pointer reached through another object.
//
//   check_wait_predicates DIR...        every .cpp and .h below the folders;
//                                       exit 1 and one line a finding
//   check_wait_predicates --cases FILE  the findings must be exactly the
//                                       lines marked "expect: flagged"
#include "source_text.h"

#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace source_text;

struct Finding {
    int line;
    std::string name;
};

// One past the last non-space character before `i`, and not before `from`.
size_t skipBack(const std::string& s, size_t from, size_t i) {
    while (i > from && std::isspace(static_cast<unsigned char>(s[i - 1]))) --i;
    return i;
}

// The top-level pieces of the group [open, close): split at its commas.
std::vector<std::pair<size_t, size_t>> pieces(const std::string& s, size_t open, size_t close) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = open + 1;
    for (size_t k = open + 1; k < close - 1; ++k) {
        const char c = s[k];
        if (c == '(' || c == '[' || c == '{') {
            const size_t end = groupEnd(s, k);
            if (end == std::string::npos)
                break;
            k = end - 1;
        } else if (c == ',') {
            out.emplace_back(start, k);
            start = k + 1;
        }
    }
    out.emplace_back(start, close - 1);
    return out;
}

// The names whose object is read in [from, to): followed by "->", after a
// unary '*', or handed whole to a call. Assigning or comparing a pointer
// reads nothing. A name declared or assigned inside [from, to) is the
// predicate's own, found afresh at each call.
std::set<std::string> namesRead(const std::string& s, size_t from, size_t to) {
    static const std::set<std::string> keywords = {"return", "true", "false", "nullptr", "this",
                                                   "const",  "auto", "if",    "else",    "new"};
    std::set<std::string> names;
    std::set<std::string> own;
    for (size_t i = from; i < to;) {
        if (!isIdent(s[i]) || std::isdigit(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        size_t e = i;
        while (e < to && isIdent(s[e])) ++e;
        const std::string word = s.substr(i, e - i);
        const size_t b = skipBack(s, from, i);
        const char before = b > from ? s[b - 1] : ' ';
        const bool member =
            before == '.' ||
            (b >= from + 2 && (s.compare(b - 2, 2, "->") == 0 || s.compare(b - 2, 2, "::") == 0));
        const size_t next = skipSpace(s, e);
        const char after = next < to ? s[next] : ' ';
        const bool arrow = s.compare(next, 2, "->") == 0;
        // `*name` after an operator or a bracket, not `T* name` (a declaration).
        const size_t b2 = before == '*' ? skipBack(s, from, b - 1) : from;
        const bool deref =
            before == '*' &&
            (b2 == from || std::string("(,=!&|?:{").find(s[b2 - 1]) != std::string::npos);
        const bool whole = (before == '(' || before == ',') && (after == ')' || after == ',');
        const bool assigned = after == '=' && next + 1 < to && s[next + 1] != '=';
        if ((before == '*' || before == '&') && !deref && (after == '=' || after == ';'))
            own.insert(word);  // T* name = …: declared here
        else if (assigned && !member)
            own.insert(word);  // name = …: found afresh at each call
        else if (!member && !keywords.count(word) && (arrow || deref || whole))
            names.insert(word);
        i = e;
    }
    // Declared in the predicate: `auto* d = …`, `if (auto* d = …)`, `for (QWidget* w : …)`.
    for (size_t i = from; i < to; ++i)
        if (s[i] == '*' || s[i] == '&') {
            size_t k = skipSpace(s, i + 1);
            size_t e = k;
            while (e < to && isIdent(s[e])) ++e;
            const size_t n = skipSpace(s, e);
            if (e > k && n < to && (s[n] == '=' || s[n] == ':' || s[n] == ';') &&
                (i > from && (isIdent(s[i - 1]) || s[i - 1] == '>')))
                own.insert(s.substr(k, e - k));
        }
    for (const std::string& name : own) names.erase(name);
    return names;
}

// Whether `name`'s declaration, the last one before `at` (else the first
// after it: a member declared below the tests), declares a raw pointer to
// something other than text.
bool rawPointer(const std::string& s, size_t at, const std::string& name) {
    const std::regex decl("([A-Za-z_][\\w:]*(?:<[^;(){}]*>)?)\\s*(\\*|&|\\s)\\s*(?:const\\s+)?" +
                          name + "\\s*(?:=|;|,|\\)|\\{|\\[|:)");
    static const std::set<std::string> statements = {"return",   "co_return", "else", "delete",
                                                     "co_await", "throw",     "case"};
    std::string type;
    std::string mark;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), decl); it != std::sregex_iterator();
         ++it) {
        if (statements.count((*it)[1].str()))
            continue;
        const bool before = size_t(it->position()) < at;
        if (!before && !type.empty())
            break;
        type = (*it)[1].str();
        mark = (*it)[2].str();
        if (!before)
            break;
    }
    return mark == "*" && type != "char";
}

std::vector<Finding> findingsIn(const std::string& source) {
    const std::string s = codeOnly(source);
    std::vector<Finding> found;
    static const std::set<std::string> polls = {"waitUntil",
                                                "qWaitFor",
                                                "QTRY_VERIFY",
                                                "QTRY_VERIFY2",
                                                "QTRY_VERIFY_WITH_TIMEOUT",
                                                "QTRY_VERIFY2_WITH_TIMEOUT",
                                                "QTRY_COMPARE",
                                                "QTRY_COMPARE_WITH_TIMEOUT"};
    for (size_t i = 0; i < s.size(); ++i) {
        if (!isIdent(s[i]) || (i > 0 && isIdent(s[i - 1])))
            continue;
        size_t e = i;
        while (e < s.size() && isIdent(s[e])) ++e;
        const std::string word = s.substr(i, e - i);
        const size_t open = skipSpace(s, e);
        if (!polls.count(word) || open >= s.size() || s[open] != '(') {
            i = e - 1;
            continue;
        }
        const size_t close = groupEnd(s, open);
        if (close == std::string::npos)
            break;
        // The watched objects: a braced list first. The predicate: a lambda's
        // body, or for a macro every argument.
        std::set<std::string> watched;
        size_t from = open + 1;
        size_t to = close - 1;
        if (word == "waitUntil" || word == "qWaitFor") {
            const auto args = pieces(s, open, close);
            size_t a = 0;
            const size_t first = skipSpace(s, args[0].first);
            if (word == "waitUntil" && first < s.size() && s[first] == '{') {
                for (size_t k = first; k < args[0].second;) {
                    size_t e2 = k;
                    while (e2 < args[0].second && isIdent(s[e2])) ++e2;
                    if (e2 > k)
                        watched.insert(s.substr(k, e2 - k));
                    k = e2 + 1;
                }
                a = 1;
            }
            if (a >= args.size())
                continue;
            const size_t body = s.find('{', skipSpace(s, args[a].first));
            if (s[skipSpace(s, args[a].first)] != '[' || body == std::string::npos ||
                body >= args[a].second)
                continue;  // a named predicate: not seen
            from = body;
            to = args[a].second;
        }
        for (const std::string& name : namesRead(s, from, to))
            if (!watched.count(name) && rawPointer(s, i, name))
                found.push_back({lineOf(s, i), name});
        i = e - 1;
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--cases")
        return checkCases(argv[2], [](const std::string& text) {
            std::set<int> lines;
            for (const Finding& f : findingsIn(text)) lines.insert(f.line);
            return lines;
        });
    if (argc < 2) {
        std::cerr << "usage: check_wait_predicates DIR... | --cases FILE\n";
        return 2;
    }
    int files = 0;
    int findings = 0;
    for (int a = 1; a < argc; ++a)
        for (const fs::path& p : sourcesBelow(argv[a])) {
            ++files;
            for (const Finding& f : findingsIn(read(p))) {
                std::cout << p.string() << ":" << f.line << ": " << f.name
                          << " is a raw pointer read while waiting; watch it "
                             "(test::waitUntil({"
                          << f.name << "}, …) or test::waitClosed(" << f.name << "))\n";
                ++findings;
            }
        }
    if (findings)
        return 1;
    std::cout << files << " files, no raw pointer read while waiting\n";
    return 0;
}
