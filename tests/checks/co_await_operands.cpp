// Finds a temporary made inside the operand of a co_await:
//
//     co_await refuse(title, locked ? std::optional<QString>(text) : std::nullopt);
//     co_await confirmRemoveAndReload(title, question, [id] { return remove(id); });
//
// Such a value is named first and the name is awaited:
//
//     const auto remove = [id] { return removeOne(id); };
//     co_await confirmRemoveAndReload(title, question, remove);
//
// What g++ 12.2 (this project's compiler) does with a temporary inside the
// operand, tried on small programs that await a QCoro task which suspends,
// counting constructions, copies and destructions, at -O0, -O1 and -O2 and
// under AddressSanitizer (the same at every level):
// - mishandled, destroyed twice or read after its release:
//   a lambda whose captures have a destructor (a 24-byte capture: copied 3
//   times and destroyed 4; heap use-after-free), whether the parameter is a
//   std::function, a const std::function& or a template; a lambda inside a
//   construction (std::function<…>([p] {…})); a conditional whose result is
//   an object (cond ? T(a) : T(b), cond ? f() : T(), even to a const T&); an
//   aggregate made in place (Agg{T(1), 2}, a bare {T(1), 2}, to a value or
//   a const Agg&);
// - handled right: a construction through a constructor (T(1), T{1} of a
//   class with one, std::optional<T>(T(1)), new T(…)), a call returning an
//   object by value (make(1), QString::number(n), text.arg(n), std::make_pair),
//   a temporary inside a nested call (f(g(T(1)))), overloaded operators;
// - refused at compile time, so no check is needed: a std::initializer_list
//   (QStringList{a, b}: "array used as initializer").
// A text cannot tell an aggregate from a class with a constructor, nor a call
// returning an object from one returning a number or a reference, so the
// rule is wider than the fault: inside the operand's arguments it refuses
// - a lambda, a conditional (?:) and every braced initialisation;
// - every call or construction, except those that make no object with a
//   destructor or one whose release frees nothing: std::move and its kin
//   (a reference), data() (a pointer), api() and instance() (this project's
//   accessors return references), numbers (int(x), casts to a number, a
//   pointer or a reference), std::chrono durations, QChar, QLatin1Char,
//   QLatin1String and QStringView (trivially destructible), QStringLiteral
//   and QByteArrayLiteral (static data), and `new T(…)` (a pointer).
// Overloaded operators (a + b on texts) are calls too but cannot be told from
// arithmetic; they return by value, which is handled right, and are let be.
// What is not the operand is left alone: a conditional on the awaited result
// (co_await f() ? a : b), the object a call is made on (co_await api().get(p)),
// inside a lambda's body, in a comment or in a string.
//
//   check_co_await_operands DIR...        every .cpp and .h below the folders;
//                                         exit 1 and one line a finding
//   check_co_await_operands --cases FILE  the findings must be exactly the
//                                         lines marked "expect: flagged"
#include "source_text.h"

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
using namespace source_text;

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

struct Lambda {
    size_t introducer;  // its '['
    size_t first;       // its body's '{'
    size_t second;      // one past its body's '}'
};

// The lambdas written in [from, to); their bodies are code that runs elsewhere.
std::vector<Lambda> lambdaBodies(const std::string& s, size_t from, size_t to) {
    std::vector<Lambda> bodies;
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
        bodies.push_back({i, k, end});
        i = end - 1;
    }
    return bodies;
}

struct Finding {
    int line;
    std::string what;
    std::string text;
};

bool isKeyword(const std::string& w) {
    static const std::set<std::string> words = {
        "sizeof", "alignof", "decltype", "noexcept",  "if",       "while", "for",
        "switch", "return",  "co_await", "co_return", "co_yield", "throw"};
    return words.count(w) > 0;
}

// Calls and constructions that make no object with a destructor, or one
// whose destruction frees nothing (see the comment at the top).
bool isSafeCall(const std::string& name) {
    static const std::set<std::string> names = {
        // A reference to what is already named.
        "std::move", "std::forward", "std::as_const", "qAsConst", "std::ref", "std::cref",
        // A number.
        "int", "bool", "double", "qint64", "quint64", "qsizetype", "uint",
        // Trivially destructible: a duration, a character, a view.
        "std::chrono::milliseconds", "std::chrono::seconds", "std::chrono::minutes", "milliseconds",
        "seconds", "minutes", "QChar", "QLatin1Char", "QLatin1String", "QLatin1StringView",
        "QStringView",
        // Text in static storage, which a release never frees.
        "QStringLiteral", "QByteArrayLiteral"};
    // Whatever the qualifier: a reference (the repositories' api(), every
    // singleton's instance()) or a pointer (data() of QPointer, QByteArray,
    // QString, QList, std::vector …).
    static const std::set<std::string> lastNames = {"api", "instance", "data"};
    const size_t colon = name.rfind("::");
    const std::string last = colon == std::string::npos ? name : name.substr(colon + 2);
    return names.count(name) > 0 || lastNames.count(last) > 0;
}

// A cast to a pointer, a reference or a number makes no object to destroy.
bool isSafeCast(const std::string& name, const std::string& target) {
    static const std::set<std::string> casts = {"static_cast", "qobject_cast", "dynamic_cast",
                                                "const_cast", "reinterpret_cast"};
    if (!casts.count(name))
        return false;
    std::string t;
    for (char c : target)
        if (!std::isspace(static_cast<unsigned char>(c)))
            t.push_back(c);
    if (!t.empty() && (t.back() == '*' || t.back() == '&'))
        return true;
    static const std::set<std::string> numbers = {
        "int",         "bool",        "double",       "float",     "char",   "qint64",
        "quint64",     "qint32",      "quint32",      "qsizetype", "size_t", "long",
        "unsignedint", "std::size_t", "std::int64_t", "int64_t",   "uint"};
    return numbers.count(t) > 0;
}

// The name (with its qualifiers) that ends just before `i`, and where it starts.
std::string nameBefore(const std::string& s, size_t from, size_t i, size_t* start) {
    size_t k = i;
    while (k > from) {
        if (isIdent(s[k - 1]))
            --k;
        else if (k - from >= 2 && s.compare(k - 2, 2, "::") == 0)
            k -= 2;
        else
            break;
    }
    *start = k;
    return s.substr(k, i - k);
}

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
        // What is found, the worst first: the shapes g++ 12 mishandles, then a
        // call or construction.
        std::string what;
        int rank = 0;
        auto report = [&](int r, const std::string& w) {
            if (r > rank) {
                rank = r;
                what = w;
            }
        };
        int depth = 0;  // inside an argument list or a bracketed group of the operand
        for (size_t q = after; q < end; ++q) {
            const auto body = std::find_if(bodies.begin(), bodies.end(),
                                           [q](const auto& b) { return q == b.first; });
            if (body != bodies.end()) {
                q = body->second - 1;  // a lambda's body runs elsewhere, later
                continue;
            }
            const char c = s[q];
            if (c == ')' || c == ']' || c == '}') {
                --depth;
                continue;
            }
            if (c != '(' && c != '[' && c != '{' && c != '?')
                continue;
            // What stands before the bracket: a name, a template's '>', or neither.
            size_t p = q;
            while (p > after && std::isspace(static_cast<unsigned char>(s[p - 1]))) --p;
            const char before = p > after ? s[p - 1] : ' ';
            if (c == '?') {
                report(3, "a conditional (?:)");
            } else if (c == '[') {
                const bool lambda = std::any_of(bodies.begin(), bodies.end(),
                                                [q](const Lambda& b) { return b.introducer == q; });
                if (lambda && depth > 0)
                    report(4, "a lambda");
            } else if (c == '{') {
                if (depth > 0)
                    report(2, "a braced initialisation");
            } else if (depth > 0 && (isIdent(before) || before == '>')) {
                size_t nameStart = p;
                std::string name;
                std::string target;
                if (before == '>') {
                    // name<target>(…): find the '<' that opens the template arguments.
                    int angle = 0;
                    size_t k = p;
                    while (k > after) {
                        --k;
                        if (s[k] == '>')
                            ++angle;
                        else if (s[k] == '<' && --angle == 0)
                            break;
                    }
                    target = s.substr(k + 1, p - 1 - (k + 1));
                    name = nameBefore(s, after, k, &nameStart);
                } else {
                    name = nameBefore(s, after, p, &nameStart);
                }
                // `new T(…)` makes a pointer, not a temporary.
                size_t w = nameStart;
                while (w > after && std::isspace(static_cast<unsigned char>(s[w - 1]))) --w;
                const bool made = w >= after + 3 && s.compare(w - 3, 3, "new") == 0 &&
                                  (w - 3 == after || !isIdent(s[w - 4]));
                if (!name.empty() && !made && !isKeyword(name) && !isSafeCall(name) &&
                    !isSafeCast(name, target))
                    report(1, "a call or construction (" + name + ")");
            }
            if (c != '?')
                ++depth;
        }
        if (what.empty())
            continue;
        std::string text = source.substr(at, end - at);
        std::replace(text.begin(), text.end(), '\n', ' ');
        text.erase(std::unique(text.begin(), text.end(),
                               [](char a, char b) { return a == ' ' && b == ' '; }),
                   text.end());
        found.push_back({lineOf(s, at), what, text});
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
        std::cerr << "usage: check_co_await_operands DIR... | --cases FILE\n";
        return 2;
    }
    int files = 0;
    int findings = 0;
    for (int a = 1; a < argc; ++a) {
        for (const fs::path& p : sourcesBelow(argv[a])) {
            ++files;
            for (const Finding& f : findingsIn(read(p))) {
                std::cout << p.string() << ":" << f.line << ": " << f.what
                          << " inside co_await's operand; name it first: " << f.text << "\n";
                ++findings;
            }
        }
    }
    if (findings)
        return 1;
    std::cout << files << " files, no temporary inside a co_await's operand\n";
    return 0;
}
