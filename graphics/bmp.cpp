// BMP layout, series naming and the data-image writer. The series file is written
// under a temporary name and then hard-linked to the first free series name: link()
// fails instead of replacing an existing file, so two writers never overwrite each
// other and a write that fails midway never leaves a truncated file in the series.
#include "graphics/bmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/report.h"
#include "graphics/view_math.h"

namespace {

// Doubles as the offset of the first pixel row, which the header itself stores at byte 10.
constexpr int kHeaderBytes = 54;
constexpr long kMaxSeriesNumber = 2147483647L;

// Low byte first whatever the byte order of the host: 24 becomes 18 00 in hex.
void PutU16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v & 0xff);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}

void PutU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

// lstat() does not follow symbolic links, so a dangling link counts as a taken name. That matches
// link() and O_EXCL, which also refuse such a name.
bool Exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

// The name the next file of the series would get (for messages only).
std::string NextFreeName(const std::string& base, const std::string& ext) {
    for (long n = 0; n < kMaxSeriesNumber; ++n) {
        std::string name = SeriesName(base, n, ext);
        if (!Exists(name)) return name;
    }
    // Reached when every smaller number is taken; the last name is returned without a look at the
    // disk.
    return SeriesName(base, kMaxSeriesNumber, ext);
}

// Creates a fresh temporary file beside the series; returns its descriptor or -1.
int OpenTemporary(const std::string& base, std::string* tmpName) {
    // The counter sets apart the files of one process, the process id those of different
    // processes. A leftover file with the same name makes O_EXCL fail with EEXIST, and the next
    // counter value is tried; any other error ends the search at once, with errno kept for the
    // caller's message.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tmpName = "." + base + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd = open(tmpName->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// write() may take only part of the data, so each round goes on from the bytes already done. An
// interrupted call is repeated; any other error returns false with errno still set, which
// WriteSeriesFile reads.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// True for link() errors that only say the file system has no hard links.
bool NoHardLinks(int err) {
    // EXDEV is the error for a link across file systems. ENOTSUP and EOPNOTSUPP share one value on
    // some systems and differ on others, so both are tested.
    return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EXDEV;
}

}  // namespace

int BmpRowPadding(int w) {
    // Reducing w modulo 4 first keeps 3 * w from overflowing and leaves the result unchanged. For
    // w = 5: 5 % 4 = 1, 3 bytes over, 4 - 3 = 1 padding byte, and the row is 15 + 1 = 16 bytes.
    // The outer % 4 turns a 4 into 0 when the row already fits.
    return (4 - (3 * (w % 4)) % 4) % 4;
}

std::vector<unsigned char> EncodeBmp(int w, int h, const unsigned char* rgb) {
    if (w <= 0 || h <= 0 || !rgb) return {};
    // In 64 bits even the largest int width and height cannot wrap, so the size test below sees
    // the true size. A 5 x 2 image has rows of 16 bytes, 32 image bytes and a file of 86.
    const std::uint64_t rowBytes = 3ull * static_cast<std::uint64_t>(w) + BmpRowPadding(w);
    const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(h);
    if (imageBytes + kHeaderBytes > UINT32_MAX) return {};

    // The zero fill supplies the row padding and the header fields not set below, among them the
    // compression field, where 0 means uncompressed.
    std::vector<unsigned char> out(kHeaderBytes + imageBytes, 0);
    unsigned char* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    PutU32(p + 2, static_cast<std::uint32_t>(imageBytes + kHeaderBytes));
    PutU32(p + 10, kHeaderBytes);
    PutU32(p + 14, 40);
    PutU32(p + 18, static_cast<std::uint32_t>(w));
    // A positive height tells readers that the rows run bottom to top, the order rgb already has,
    // so no row is flipped.
    PutU32(p + 22, static_cast<std::uint32_t>(h));
    PutU16(p + 26, 1);
    PutU16(p + 28, 24);
    PutU32(p + 34, static_cast<std::uint32_t>(imageBytes));
    // Horizontal and vertical resolution in pixels per metre, about 72 per inch.
    PutU32(p + 38, 2834);
    PutU32(p + 42, 2834);

    const size_t width = static_cast<size_t>(w);
    for (size_t y = 0; y < static_cast<size_t>(h); ++y) {
        const unsigned char* src = rgb + 3 * width * y;
        unsigned char* dst = p + kHeaderBytes + rowBytes * y;
        for (size_t x = 0; x < width; ++x) {
            // Red and blue change places: the source is RGB, the file BGR.
            dst[3 * x + 0] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x + 0];
        }
    }
    return out;
}

std::string SeriesName(const std::string& base, long n, const std::string& ext) {
    char digits[32];
    // The width of five is a minimum: 7 gives "00007", while 123456 keeps its six digits.
    std::snprintf(digits, sizeof digits, "%05ld", n);
    return base + digits + ext;
}

std::string WriteSeriesFile(const std::string& base, const std::vector<unsigned char>& bytes,
                            std::string* why, const std::string& ext) {
    std::string tmp;
    const int fd = OpenTemporary(base, &tmp);
    if (fd < 0) {
        *why = std::strerror(errno);
        return {};
    }
    const bool written = WriteAll(fd, bytes);
    // errno is saved before close() can change it. close() stands first in the condition so that
    // the descriptor is released after a failed write too, and its own failure counts because some
    // file systems report write errors only then.
    const int writeErr = errno;
    if (close(fd) != 0 || !written) {
        *why = std::strerror(written ? errno : writeErr);
        unlink(tmp.c_str());
        return {};
    }

    // Counting from 0 finds the smallest free number. The attempt to create the name is itself the
    // test, so no other process can take the name between a check and its use.
    for (long n = 0; n <= kMaxSeriesNumber; ++n) {
        const std::string name = SeriesName(base, n, ext);
        if (link(tmp.c_str(), name.c_str()) == 0) {
            // Both names now refer to the same complete file; removing the temporary one leaves
            // the series file in place.
            unlink(tmp.c_str());
            return name;
        }
        if (errno == EEXIST) continue;
        if (!NoHardLinks(errno)) break;
        // No hard links here: reserve the name exclusively, then move the complete
        // file over the (empty, own) reservation.
        const int res = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (res < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        close(res);
        // rename() also takes the temporary name away, so nothing is left to remove on success.
        if (rename(tmp.c_str(), name.c_str()) == 0) return name;
        // Removing the reservation may change errno, so the reason for the failed rename is put
        // back for the message after the loop.
        const int err = errno;
        unlink(name.c_str());
        errno = err;
        break;
    }
    *why = std::strerror(errno);
    // Every failure after the temporary file was completed ends here. The reason is taken from
    // errno first, since unlink() may overwrite it.
    unlink(tmp.c_str());
    return {};
}

std::string StoreBmp(const std::string& base, const std::vector<unsigned char>& bytes,
                     const std::string& whyEmpty, const std::string& ext) {
    // The caller's reason stands when there are no bytes; WriteSeriesFile replaces it only when
    // the write itself fails.
    std::string why = whyEmpty;
    std::string name;
    if (!bytes.empty()) name = WriteSeriesFile(base, bytes, &why, ext);
    if (name.empty()) Say("Cannot write " + NextFreeName(base, ext) + ": " + why + "; no file written");
    else Say("Wrote " + name);
    return name;
}

std::string DataImagePixels(int w, int h, const double* c0, const double* c1, const double* c2, const double* c3,
                            double min, double max, ColorPalette palette, std::vector<unsigned char>* out) {
    // An empty reason means success. The checks run before any value or colour is read and before
    // the pixel buffer is allocated, so a rejected image leaves *out empty.
    std::string whyEmpty;
    std::vector<unsigned char>& rgb = *out;
    rgb.clear();
    if (w <= 0 || h <= 0) {
        whyEmpty = "the image has no pixels";
    } else if (!c0 || !c1 || !c2 || !c3) {
        whyEmpty = "no values to draw";
    } else if (palette.NumColors <= 0 || !palette.Red || !palette.Green || !palette.Blue) {
        whyEmpty = "the palette has no colours";
    } else if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 3 > UINT32_MAX) {
        whyEmpty = "the image is too large for a BMP file";
    } else {
        // A component c in 0..1 becomes the byte trunc(c * 255).
        auto byte = [](float c) {
            const float v = c * 255.0f;
            // Written as a negation so that NaN also becomes 0, since converting NaN to an integer
            // is undefined. A component of 0.5 gives 127.5 and is cut to 127.
            if (!(v > 0.0f)) return static_cast<unsigned char>(0);
            if (v >= 255.0f) return static_cast<unsigned char>(255);
            return static_cast<unsigned char>(v);
        };
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        rgb.resize(3 * count);
        for (size_t e = 0; e < count; ++e) {
            const double mean = 0.25 * (c0[e] + c1[e] + c2[e] + c3[e]);
            // A negative index means the mean has no colour, and the palette arrays must not be
            // read with it.
            const int k = PaletteIndex(palette.NumColors, min, max, mean);
            unsigned char* px = &rgb[3 * e];
            if (k < 0) {
                // The view's neutral grey as GL stores it (rounded, where palette
                // colours are truncated here).
                px[0] = px[1] = px[2] = static_cast<unsigned char>(std::lround(kNeutralGrey * 255.0f));
            } else {
                px[0] = byte(palette.Red[k]);
                px[1] = byte(palette.Green[k]);
                px[2] = byte(palette.Blue[k]);
            }
        }
    }
    return whyEmpty;
}

int WriteBmp(int w, int h, double* c0, double* c1, double* c2, double* c3, double min, double max,
             ColorPalette palette) {
    std::printf("\nWrite BMP\n");
    std::fflush(stdout);

    std::vector<unsigned char> rgb;
    std::string whyEmpty = DataImagePixels(w, h, c0, c1, c2, c3, min, max, palette, &rgb);
    std::vector<unsigned char> bytes = rgb.empty() ? std::vector<unsigned char>{} : EncodeBmp(w, h, rgb.data());
    // DataImagePixels checks the bare pixel bytes only; row padding and header can still push the
    // file over the limit, and then EncodeBmp returns nothing.
    if (!rgb.empty() && bytes.empty()) whyEmpty = "the image is too large for a BMP file";
    return StoreBmp("image", bytes, whyEmpty).empty() ? 0 : 1;
}
