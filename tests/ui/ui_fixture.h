// What the window layer's tests share: a program folder found through RZ_BASE_DIR with PNG
// sheets written here with libpng, an offscreen target, and a log of the drawer's calls.
#pragma once

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "framework/base/file2.h"
#include "framework/platform/qt/draw_image.h"
#include "framework/platform/qt/qt_app.h"
#include "framework/ui/digits.h"
#include "framework/ui/dxdraw.h"
#include "tests/framework/temp_dir.h"

namespace rzui_test {

inline void append_png(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
inline void no_flush(png_structp) {}

inline bool encode(int w, int h, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out, png_structp png,
                   png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, append_png, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
        png_write_row(png, rgba.data() + static_cast<size_t>(y) * w * 4);
    png_write_end(png, nullptr);
    return true;
}

// A straight RGBA PNG from words whose bytes are R, G, B, A.
inline std::vector<uint8_t> rgba_png(int w, int h, const std::vector<uint32_t>& dots) {
    std::vector<uint8_t> rgba;
    for (uint32_t d : dots)
        for (int k = 0; k < 4; k++)
            rgba.push_back(static_cast<uint8_t>(d >> (8 * k)));
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    EXPECT_TRUE(encode(w, h, rgba, &out, png, info));
    png_destroy_write_struct(&png, &info);
    return out;
}

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// The premultiplication the PNG reader applies: int(c × (a / 255)) in single precision.
inline uint32_t texel_of(uint32_t straight_rgba) {
    const uint32_t a = straight_rgba >> 24;
    auto m = [a](uint32_t c) {
        return static_cast<uint32_t>(static_cast<float>(c) * (static_cast<float>(a) / 255.0f));
    };
    return a << 24 | m(straight_rgba & 0xFF) << 16 | m((straight_rgba >> 8) & 0xFF) << 8 |
           m((straight_rgba >> 16) & 0xFF);
}

// A program folder "data" beside a stand-in executable folder, with an "img" folder.
class ProgramFolder {
  public:
    ProgramFolder() {
        const char* old = std::getenv("RZ_BASE_DIR");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("RZ_BASE_DIR", dir_.str().c_str(), 1);
        std::filesystem::create_directories(dir_.path / "data" / "img");
        folder_.init(u"data", false);
    }
    ~ProgramFolder() {
        if (had_)
            setenv("RZ_BASE_DIR", old_.c_str(), 1);
        else
            unsetenv("RZ_BASE_DIR");
    }
    void write_png(const std::string& name, int w, int h, const std::vector<uint32_t>& dots) {
        const std::vector<uint8_t> bytes = rgba_png(w, h, dots);
        std::ofstream(dir_.path / "data" / "img" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void copy_in(const std::filesystem::path& from, const std::string& name) {
        std::filesystem::copy_file(from, dir_.path / "data" / "img" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const qoFile2* folder() const { return &folder_; }
    std::filesystem::path path() const { return dir_.path; }

  private:
    rztest::TempDir dir_;
    qoFile2 folder_;
    bool had_ = false;
    std::string old_;
};

struct LoggedCall {
    char kind; // 'p' put, 'f' fill
    float x, y;
    qoFRect rect; // the source of a put, the rectangle of a fill
    int index;
    uint32_t argb;
    qoFRect clip;
};

class CallLog final : public qowDxDrawLog {
  public:
    void on_put(float x, float y, const qoFRect& source, int index, const qoFRect& clip) override {
        calls.push_back({'p', x, y, source, index, 0, clip});
    }
    void on_fill(const qoFRect& rect, uint32_t argb, const qoFRect& clip) override {
        calls.push_back({'f', 0, 0, rect, -1, argb, clip});
    }
    std::vector<LoggedCall> calls;
};

struct TargetDelete {
    void operator()(rzpDrawTarget* t) const { rzpOffscreenTarget_destroy(t); }
};

inline void start_qt() {
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    ASSERT_TRUE(rzp_qt_start(&argc, argv));
}

// A drawer on a 400 × 300 offscreen target whose white 512 × 512 blank sheet Sheet is bound
// to the digits and tiles, its calls logged, a frame begun.
template <int Sheet> class BoundSheetTest : public ::testing::Test {
  protected:
    static constexpr int sheet = Sheet;
    void SetUp() override {
        target_.reset(rzpOffscreenTarget_create(400, 300));
        draw_ = std::make_unique<qowDxDraw>(program_.folder());
        ASSERT_TRUE(draw_->init(target_.get()));
        ASSERT_EQ(draw_->create_blank_surface(512, 512, 0xFFFFFFFFu, sheet), sheet);
        digits_bind(draw_.get(), sheet);
        draw_->set_log(&log_);
        draw_->set_view(0, 0, 400, 300, 0, 0);
        ASSERT_TRUE(draw_->begin_frame());
    }
    void TearDown() override { digits_bind(nullptr, 0); }

    ProgramFolder program_;
    std::unique_ptr<rzpDrawTarget, TargetDelete> target_;
    std::unique_ptr<qowDxDraw> draw_;
    CallLog log_;
};

} // namespace rzui_test
