// The reader and writer of ./cycle.tmp. The reader scans the whole text itself (not
// with the C scan functions) so that a number outside int is refused instead of
// wrapping around.
#include "io/cycle_file.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/report.h"
#include "core/value_limits.h"

namespace {

constexpr const char* kCycleFile = "cycle.tmp";

// The integers of ./cycle.tmp as the scan formats "%i,\n" and "%i,%i,\n" read them
// (leading white space skipped; decimal, 0x hexadecimal or 0 octal with an optional
// sign), but a value outside int is noted instead of wrapping.
class CycleText {
public:
    explicit CycleText(std::string text) : t_(std::move(text)) {}
    void SkipSpace() {
        while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    }
    // False when no integer starts here; *tooLarge when its value lies outside int.
    bool Int(int* out, bool* tooLarge) {
        SkipSpace();
        size_t q = p_;
        bool negative = false;
        if (q < t_.size() && (t_[q] == '+' || t_[q] == '-')) negative = t_[q++] == '-';
        int base = 10;
        if (q + 1 < t_.size() && t_[q] == '0' && (t_[q + 1] == 'x' || t_[q + 1] == 'X') && q + 2 < t_.size() &&
            std::isxdigit(static_cast<unsigned char>(t_[q + 2]))) {
            base = 16;
            q += 2;
        } else if (q < t_.size() && t_[q] == '0') {
            base = 8;
        }
        long long v = 0;
        bool any = false, big = false;
        for (; q < t_.size(); ++q) {
            const char c = t_[q];
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0 || d >= base) break;
            any = true;
            if (!big) v = v * base + d;
            if (v > static_cast<long long>(INT_MAX) + 1) big = true;
        }
        if (!any) return false;
        p_ = q;
        if (negative) v = -v;
        *tooLarge = big || v > INT_MAX || v < INT_MIN;
        *out = *tooLarge ? 0 : static_cast<int>(v);
        return true;
    }
    // A literal character of the format: matched when it is next, else left for later.
    bool Char(char c) {
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // What is left after the pairs: only blanks and commas may follow.
    bool OnlyBlanksLeft() const {
        for (size_t q = p_; q < t_.size(); ++q)
            if (!std::isspace(static_cast<unsigned char>(t_[q])) && t_[q] != ',') return false;
        return true;
    }

private:
    std::string t_;
    size_t p_ = 0;
};

}  // namespace

std::string ParseCycleText(const std::string& text, int L, std::vector<int>* table) {
    std::vector<int>& t = *table;
    t.clear();
    CycleText in(text);
    int count = 0;
    bool big = false;
    if (!in.Int(&count, &big)) return "its first line holds no readable count";
    if (big) return "its count is too large";
    in.Char(',');
    if (count < 2 || count % 2 != 0)
        return "its count " + std::to_string(count) + " is not a positive even number";
    for (int p = 0; p < count / 2; ++p) {
        int level = 0, sweeps = 0;
        bool bigLevel = false, bigSweeps = false;
        const bool read = in.Int(&level, &bigLevel) && in.Char(',') && in.Int(&sweeps, &bigSweeps);
        if (!read)
            return "it holds " + std::to_string(p) + " readable pairs where its count asks for " +
                   std::to_string(count / 2);
        if (bigLevel) return "pair " + std::to_string(p + 1) + " names a level outside any grid";
        const bool last = p == count / 2 - 1;
        if (!last && (bigSweeps || sweeps < 0 || sweeps > kMaxSweeps))
            return "pair " + std::to_string(p + 1) + " asks for " +
                   (bigSweeps ? std::string("more than 2147483647") : std::to_string(sweeps)) +
                   " sweeps (0 to " + std::to_string(kMaxSweeps) + " can be meant)";
        in.Char(',');
        t.push_back(level);
        t.push_back(sweeps);
    }
    if (!in.OnlyBlanksLeft()) return "it holds more than the " + std::to_string(count / 2) + " pairs of its count";
    if (t[t.size() - 2] != -1) return "its last pair is not the terminating pair -1,-1";
    for (size_t i = 0; i + 2 < t.size(); i += 2)
        if (t[i] < 0) return "a level before the last pair is negative";
    // A table made for another hierarchy (first level not L-1) is taken as it is and
    // replaced when a cycle starts; a table for this one must stay inside 0..L-1.
    if (L >= 1 && t[0] == L - 1)
        for (size_t i = 0; i + 2 < t.size(); i += 2)
            if (t[i] > L - 1)
                return "level " + std::to_string(t[i]) + " lies outside 0.." + std::to_string(L - 1);
    return std::string();
}

int WriteCycleFile(const int* table, int length) {
    FILE* f = std::fopen(kCycleFile, "wb");
    if (!f) return 0;
    std::fprintf(f, "%i\n", length);
    for (int i = 0; i + 1 < length; i += 2) std::fprintf(f, "%i,%i,\n", table[i], table[i + 1]);
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed) {
        Say("./cycle.tmp could not be written completely; the cycle in memory is unchanged.");
        return 0;
    }
    return 1;
}

CycleFileRead ReadCycleFile(int L, std::vector<int>* table, std::string* why) {
    FILE* f = std::fopen(kCycleFile, "rb");
    if (!f) return kCycleFileMissing;
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    *why = ParseCycleText(text, L, table);
    return why->empty() ? kCycleFileRead : kCycleFileRefused;
}
