/*
 * Turns PNG bytes into a Screenshot and pictures back into PNG bytes, wholly in memory, through
 * callbacks that let libpng read and write buffers. The public functions check, allocate and
 * convert pixels, while ReadRows and WriteRows hold the libpng calls between a setjmp and its
 * cleanup. A PngIo accompanies each libpng handle with the buffer position and the error text,
 * which is still there after a jump. Results are moved into the caller's object only once the
 * whole job has succeeded.
 */
#include "core/screenshot/screenshot_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

// libpng reports errors by longjmp: in the functions that call it, nothing with a destructor
// is made after the setjmp, and the buffers it fills belong to the caller.

namespace {

// Serves as both the error pointer and the I/O pointer of a libpng handle, so every callback that
// needs it can reach it. It has no destructor that a longjmp could skip.
struct PngIo {
    const std::uint8_t* data = nullptr; // reading
    std::size_t size = 0;
    std::size_t pos = 0;
    std::vector<std::uint8_t>* out = nullptr; // writing, sized beforehand
    std::size_t used = 0;
    char error[256] = {};
};

// snprintf cuts a message longer than 255 characters and still ends it with a zero.
void SetError(PngIo& io, const char* message) {
    std::snprintf(io.error, sizeof io.error, "%s", message);
}

// libpng requires its error handler not to return. The message is copied before the jump because
// libpng may have built it in a stack frame that the jump abandons.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    SetError(*static_cast<PngIo*>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

// Warnings are dropped and the work goes on; a null handler would have libpng print them to
// stderr.
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t size) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // pos never passes io->size, so the subtraction cannot wrap. With 100 bytes and pos at 96, a
    // request for 8 fails because 8 > 4.
    if (size > io->size - io->pos) {
        png_error(png, "the file is cut short");
    }
    std::memcpy(out, io->data + io->pos, size);
    io->pos += size;
}

// The write callback never allocates: an exception cannot cross libpng's C frames.
void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // The vector's size is the fixed capacity from MakeRoom, and used is how much of it is filled.
    if (size > io->out->size() - io->used) {
        png_error(png, "the picture did not fit in its buffer");
    }
    std::memcpy(io->out->data() + io->used, data, size);
    io->used += size;
}

// Nothing needs flushing, but a null callback would select libpng's default, which treats the I/O
// pointer as a FILE.
void FlushBytes(png_structp) {}

// pointers refers into bytes, so bytes must not be resized once Allocate has filled both.
struct Rows {
    std::vector<png_byte> bytes;
    std::vector<png_bytep> pointers;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t rowBytes = 0;
    int channels = 0;
};

// Needs rowBytes and height set. Exceptions become false here so that none leaves ReadRows, which
// still has libpng handles to destroy.
bool Allocate(Rows& rows) {
    try {
        rows.bytes.resize(rows.rowBytes * rows.height);
        rows.pointers.resize(rows.height);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    for (png_uint_32 y = 0; y < rows.height; ++y) {
        rows.pointers[y] = rows.bytes.data() + rows.rowBytes * y;
    }
    return true;
}

// The whole picture as rows of 8-bit RGB or RGBA.
bool ReadRows(PngIo& io, Rows& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
    if (png == nullptr) {
        SetError(io, "not enough memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        SetError(io, "not enough memory");
        return false;
    }
    // A png_error below, from libpng or from this function, resumes here with the reason already
    // in io.error. png and info keep their values because nothing changes them between the setjmp
    // and a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &io, ReadBytes);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Every colour type to 8-bit RGB; no gamma or background is applied, so a channel keeps
    // the value the file stores.
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if ((type & PNG_COLOR_MASK_COLOR) == 0) {
        if (depth < 8) {
            // The samples are scaled, not just unpacked: a 1-bit white of 1 becomes 255.
            png_set_expand_gray_1_2_4_to_8(png);
        }
        png_set_gray_to_rgb(png);
    }
    if (depth == 16) {
        png_set_strip_16(png);
    }
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    // The transformations above change the row layout, so width, rowBytes and channels are read
    // only after this update.
    png_read_update_info(png, info);
    rows.width = png_get_image_width(png, info);
    rows.height = png_get_image_height(png, info);
    rows.rowBytes = png_get_rowbytes(png, info);
    rows.channels = png_get_channels(png, info);
    // DecodePng reads three bytes per pixel and steps by channels, so a smaller layout would take
    // it past the row.
    if (rows.channels < 3 || rows.rowBytes < std::size_t{rows.width} * rows.channels) {
        png_error(png, "unexpected pixel layout");
    }
    // Allocate has returned by now, so the jump skips no live destructor; rows belongs to the
    // caller.
    if (!Allocate(rows)) {
        png_error(png, "not enough memory for its pixels");
    }
    png_read_image(png, rows.pointers.data());
    // Reading ends with the pixels: png_read_end is not called, so chunks after the image data are
    // not examined.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes the rows as an 8-bit PNG: RGB, or indexed over palette (then unfiltered, since
// filters rarely help indexed pictures).
bool WriteRows(PngIo& io, png_uint_32 width, png_uint_32 height, const png_bytep* rows,
               const std::vector<png_color>* palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, OnError, OnWarning);
    if (png == nullptr) {
        SetError(io, "not enough memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        SetError(io, "not enough memory");
        return false;
    }
    // Running out of room in WriteBytes ends here too, with the partial output left in the
    // caller's buffer.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &io, WriteBytes, FlushBytes);
    png_set_IHDR(png, info, width, height, 8,
                 palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) {
        // The color type set by png_set_IHDR must be known first. A palette of more than 256
        // entries raises a libpng error, which comes out as false.
        png_set_PLTE(png, info, palette->data(), static_cast<int>(palette->size()));
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_write_row(png, rows[y]);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Room for the PNG of height rows of rowBytes: deflate's worst case, libpng's chunks of
// 8 KiB, the signature, IHDR, PLTE and IEND.
bool MakeRoom(std::vector<std::uint8_t>& out, std::size_t rowBytes, std::size_t height) {
    // Each row gains one filter byte. For 256x224 RGB, raw is 769 * 224 = 172256, and the buffer
    // gets 172256 + 172 + 22 * 12 + 4096 = 176788 bytes.
    const std::size_t raw = (rowBytes + 1) * height;
    try {
        out.resize(raw + raw / 1000 + (raw / 8192 + 1) * 12 + 4096);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

} // namespace

bool IsPng(const std::uint8_t* bytes, std::size_t size) {
    // The size test comes first because png_sig_cmp reads 8 bytes; it returns 0 on a match.
    return bytes != nullptr && size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool DecodePng(const std::uint8_t* bytes, std::size_t size, Screenshot& shot, std::string& error) {
    if (!IsPng(bytes, size)) {
        error = "it is not a PNG image";
        return false;
    }
    // IHDR comes first, its width and height big-endian after its length and type: a picture
    // too large is told by its size, not by libpng's complaint about its header.
    if (size >= 24 && std::memcmp(bytes + 12, "IHDR", 4) == 0) {
        // Each byte is widened to 32 unsigned bits before its shift, since 128 or more shifted by
        // 24 would overflow an int. Bytes 0, 0, 1, 0 give 256.
        const auto side = [bytes](std::size_t at) {
            return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                   std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        };
        const std::uint32_t width = side(16);
        const std::uint32_t height = side(20);
        // A side of exactly 16384 passes. ReadRows gives libpng the same limit, which covers
        // headers this test does not recognize.
        if (width > kMaxPngSide || height > kMaxPngSide) {
            error = "it is " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels, more than the " + std::to_string(kMaxPngSide) +
                    " a side that are read";
            return false;
        }
    }
    PngIo io;
    io.data = bytes;
    io.size = size;
    Rows rows;
    if (!ReadRows(io, rows)) {
        error = std::string("its PNG data is damaged or not supported (") + io.error + ")";
        return false;
    }
    // Filled apart from shot, so that a failed allocation leaves the caller's picture untouched.
    Screenshot read;
    try {
        read.pixels.resize(std::size_t{rows.width} * rows.height);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for its pixels";
        return false;
    }
    read.width = rows.width;
    read.height = rows.height;
    std::uint32_t* out = read.pixels.data();
    for (png_uint_32 y = 0; y < rows.height; ++y) {
        const png_byte* p = rows.pointers[y];
        // p advances by the channel count libpng reported, and only the first three bytes are
        // used: 255, 128, 0 becomes 0x00FF8000.
        for (png_uint_32 x = 0; x < rows.width; ++x, p += rows.channels) {
            *out++ = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
    }
    shot = std::move(read);
    return true;
}

bool EncodeRgbPng(const Screenshot& shot, std::vector<std::uint8_t>& png, std::string& error) {
    Rows rows;
    rows.width = shot.width;
    rows.height = shot.height;
    rows.rowBytes = std::size_t{shot.width} * 3;
    rows.channels = 3;
    std::vector<std::uint8_t> out;
    if (!Allocate(rows) || !MakeRoom(out, rows.rowBytes, rows.height)) {
        error = "not enough memory";
        return false;
    }
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        png_byte* p = rows.pointers[y];
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            const std::uint32_t px = shot.At(x, y);
            *p++ = static_cast<png_byte>(px >> 16);
            *p++ = static_cast<png_byte>(px >> 8);
            *p++ = static_cast<png_byte>(px);
        }
    }
    PngIo io;
    io.out = &out;
    if (!WriteRows(io, rows.width, rows.height, rows.pointers.data(), nullptr)) {
        error = io.error;
        return false;
    }
    // Cuts the worst-case buffer down to the bytes actually written.
    out.resize(io.used);
    png = std::move(out);
    return true;
}

bool EncodeIndexedPng(const std::uint8_t* indices, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint32_t>& palette, std::vector<std::uint8_t>& png,
                      std::string& error) {
    std::vector<png_color> plte;
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> out;
    try {
        // Reserving inside the try block means the push_back calls below never allocate, so they
        // cannot throw outside it.
        plte.reserve(palette.size());
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
        return false;
    } catch (const std::length_error&) {
        error = "not enough memory";
        return false;
    }
    if (!MakeRoom(out, width, height)) {
        error = "not enough memory";
        return false;
    }
    for (const std::uint32_t rgb : palette) {
        plte.push_back({static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                        static_cast<png_byte>(rgb)});
    }
    // libpng takes non-const rows but only reads them when writing.
    for (std::uint32_t y = 0; y < height; ++y) {
        // The rows point straight into the caller's indices, which must hold width * height bytes
        // until WriteRows returns.
        rows[y] = const_cast<png_bytep>(indices + std::size_t{y} * width);
    }
    PngIo io;
    io.out = &out;
    if (!WriteRows(io, width, height, rows.data(), &plte)) {
        error = io.error;
        return false;
    }
    out.resize(io.used);
    png = std::move(out);
    return true;
}
