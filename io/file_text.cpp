// Number text and file plumbing for the project files. Doubles are written in the
// "%g" form whenever that is exact and otherwise with the fewest extra digits that
// read back bitwise; files are replaced through a temporary file and a rename, so a
// failed save never leaves a half-written or emptied file behind.
#include "io/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Significant digits of a number text ("1.2345e+06" -> 5, "1e-04" -> 1).
int SignificantDigits(const char* first, const char* last) {
    std::string digits;
    for (const char* c = first; c != last && *c != 'e' && *c != 'E'; ++c)
        if (*c >= '0' && *c <= '9') digits.push_back(*c);
    const size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) return 1;
    const size_t trail = digits.find_last_not_of('0');
    return static_cast<int>(trail - lead + 1);
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

namespace {

// The former way, for the values the digits of the shortest form do not settle: try
// precisions from max(6, shortest) up until one reads back bitwise.
void AppendBySearch(std::string& out, double v, const char* shortest, const char* shortestEnd) {
    char text[64];
    int precision = std::max(6, SignificantDigits(shortest, shortestEnd));
    std::to_chars_result r{};
    for (; precision <= 17; ++precision) {
        r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, precision);
        double back = 0;
        std::from_chars(text, r.ptr, back);
        if (std::memcmp(&back, &v, sizeof v) == 0) break;
    }
    out.append(text, r.ptr);
}

}  // namespace

void AppendDouble(std::string& out, double v) {
    char buf[64];
    char* const end = buf + sizeof buf;
    if (!std::isfinite(v)) {
        const auto r = std::to_chars(buf, end, v, std::chars_format::general, 6);
        out.append(buf, r.ptr);
        return;
    }
    // The shortest round-trip form [-]d[.ddd]e+XX fixes how many digits v needs; "%g"
    // gives six.
    const auto r = std::to_chars(buf, end, v, std::chars_format::scientific);
    if (v != 0.0 && std::fabs(v) < DBL_MIN) {
        // A subnormal number carries fewer than 16 digits, so its six-digit rounding
        // need not be its shortest digits padded with zeros (5e-324 is 4.94066e-324).
        AppendBySearch(out, v, buf, r.ptr);
        return;
    }
    // For a normal number the text wanted is "%.Pg" with P = max(6, digits of the
    // shortest form): those digits, correctly rounded to P places, are the shortest
    // digits themselves (padded with zeros below six, which "%g" drops again), so it is
    // formed from them. The shortest form has no trailing zeros (0 is "0e+00") and at
    // least two exponent digits, as "%g" writes them.
    const char* const mantissa = buf + (buf[0] == '-');
    const char* e = r.ptr - 4;
    if (*e != 'e') --e;  // a three-digit exponent
    const int count = mantissa[1] == '.' ? static_cast<int>(e - mantissa) - 1 : 1;
    int exponent = 0;
    for (const char* c = e + 2; c < r.ptr; ++c) exponent = 10 * exponent + (*c - '0');
    if (e[1] == '-') exponent = -exponent;
    const int precision = std::max(6, count);
    if (exponent < -4 || exponent >= precision) {
        out.append(buf, r.ptr);  // "%g"'s scientific form is the shortest form itself
        return;
    }
    // The fixed form: the first digit and the others (after the point in buf).
    const char* const rest = mantissa + 2;
    const int restCount = count - 1;
    char text[48];
    char* t = text;
    if (mantissa != buf) *t++ = '-';
    if (exponent >= 0) {
        // d ddd[.ddd] with the point after exponent + 1 digits, zeros up to it.
        *t++ = mantissa[0];
        const int before = std::min(exponent, restCount);
        std::memcpy(t, rest, static_cast<size_t>(before));
        t += before;
        for (int k = before; k < exponent; ++k) *t++ = '0';
        if (restCount > exponent) {
            *t++ = '.';
            std::memcpy(t, rest + exponent, static_cast<size_t>(restCount - exponent));
            t += restCount - exponent;
        }
    } else {
        // 0.000ddd: -exponent - 1 zeros after the point, then every digit.
        std::memcpy(t, "0.000", static_cast<size_t>(1 - exponent));
        t += 1 - exponent;
        *t++ = mantissa[0];
        std::memcpy(t, rest, static_cast<size_t>(restCount));
        t += restCount;
    }
    out.append(text, t);
}

std::string FormatDouble(double v) {
    std::string s;
    AppendDouble(s, v);
    return s;
}

std::string_view TextScanner::NextToken() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    const size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    last_ = text_.substr(start, pos_ - start);
    return last_;
}

const std::string& TextScanner::Found() const {
    found_.assign(last_.substr(0, 24));
    if (last_.size() > 24) found_ += "...";
    return found_;
}

bool TextScanner::Word(std::string_view word) { return NextToken() == word; }

bool TextScanner::Int(int* out) {
    std::string_view t = NextToken();
    if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
    int v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    *out = v;
    return true;
}

bool TextScanner::Double(double* out) {
    std::string_view t = NextToken();
    if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
    // Whole numbers of up to 15 digits (most moduli, the zeros of a field at rest) are
    // exact doubles: summed digit by digit they give the bits the full conversion gives,
    // in a fraction of its time.
    if (const bool minus = !t.empty() && t[0] == '-'; t.size() - minus >= 1 && t.size() - minus <= 15) {
        long long whole = 0;
        size_t i = minus;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) whole = 10 * whole + (t[i] - '0');
        if (i == t.size()) {
            const double v = static_cast<double>(whole);
            *out = minus ? -v : v;
            return true;
        }
    }
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    *out = v;
    return true;
}

bool TextScanner::AtEnd() {
    const size_t keep = pos_;
    const bool end = NextToken().empty();
    pos_ = keep;  // Found() still tells what follows
    return end;
}

size_t TextScanner::Remaining() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    return text_.size() - pos_;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    // A regular file is read straight into a text of its size: growing the text as it
    // comes would copy it and fault in fresh pages about twice over. A file that grows
    // meanwhile, or one with no size (a pipe), goes on in pieces.
    std::string s;
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        s.resize(static_cast<size_t>(st.st_size));
        s.resize(std::fread(s.data(), 1, s.size(), f));
    }
    char buf[1 << 16];
    size_t n = 0;
    while (!std::ferror(f) && (n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    const bool ok = !std::ferror(f);  // a folder opens but cannot be read
    std::fclose(f);
    if (ok) text->swap(s);
    return ok;
}

void StartWriteBack(std::FILE* f) {
    // Errors are left to the sync that ends every save: it reports them.
    if (std::fflush(f) == 0) ::sync_file_range(::fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE);
}

WriteResult WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& fill,
                               std::string* error) {
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return WriteResult::kCannotOpen;

    // The new content goes to a file in the same folder, so the rename is atomic.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string tmpName = folder + ".save-XXXXXX";
    std::vector<char> tmp(tmpName.begin(), tmpName.end());
    tmp.push_back('\0');
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return WriteResult::kCannotOpen;
    tmpName.assign(tmp.data());

    mode_t mode = 0;
    if (exists && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);

    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmpName.c_str());
        return WriteResult::kCannotOpen;
    }
    int err = 0;
    errno = 0;
    if (!fill(f) || std::ferror(f)) err = errno ? errno : EIO;
    if (std::fflush(f) != 0 && !err) err = errno ? errno : EIO;
    if (!err && ::fsync(::fileno(f)) != 0 && errno != EINVAL) err = errno;
    if (std::fclose(f) != 0 && !err) err = errno ? errno : EIO;
    if (!err && std::rename(tmpName.c_str(), path.c_str()) != 0) err = errno ? errno : EIO;
    if (err) {
        ::unlink(tmpName.c_str());
        if (error) *error = std::strerror(err);
        return WriteResult::kFailed;
    }
    return WriteResult::kOk;
}
